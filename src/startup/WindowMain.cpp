// The window's start, built into the window module that the program loads only when it opens its window,
// so that an import started by a scheduler loads no widget or browser library.
#include "app/AppSettings.h"
#include "app/ShowWindowChannel.h"
#include "base/MessageBox.h"
#include "base/UrlOpener.h"
#include "engine/RunControl.h"
#include "startup/LoadSettings.h"
#include "startup/StopSignals.h"
#include "startup/WindowModule.h"
#include "ui/CTavrolinDlg.h"
#include "ui/DesktopShell.h"
#include "ui/PageSchemeHandler.h"
#include "ui/PrimaryScreenFonts.h"
#include "ui/QtTranslation.h"
#include "ui/SystemTrayIcon.h"
#include "ui/WidgetMessageBox.h"

#include <QApplication>

const char tavrolinWindowBuild[] = TAVROLIN_BUILD_MARK;

int tavrolinRunWindow(int* argc, char** argv, bool autoMode)
{
    // The page scheme is known before the application starts, as the browser engine needs.
    PageSchemeHandler::registerScheme();
    QApplication application(*argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    AppSettings& settings = appSettings();
    setMessageBoxPresenter(&WidgetMessageBox::present);
    setQuestionPresenter(&WidgetMessageBox::ask);
    setUrlOpener([](const QString& address) { SystemDesktopShell().open(QUrl(address)); });
    if (const auto fatal = LoadSettings(settings, PrimaryScreenFonts()))
        return *fatal;
    if (!InstallQtTranslation(settings.values().m_bGerman))
        settings.AddLogLine(QStringLiteral("Qt's German texts (qtbase_de.qm) are not installed: "
                                           "its buttons and file dialogs stay English."));

    RunControl runs(settings);
    SystemTrayIcon tray;
    SystemDesktopShell shell;
    CTavrolinDlg window(settings, runs, tray, shell);
    ShowWindowChannel channel;
    QObject::connect(&channel, &ShowWindowChannel::showRequested, &window, &CTavrolinDlg::OnShowUI);
    channel.listen();
    QObject::connect(&window, &CTavrolinDlg::exited, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    window.OnInitDialog(autoMode);
    // A stop signal ends the window as the tray's Exit does: a run stops at a message boundary first.
    const StopSignals stopSignals([&settings, &window](int signal) {
        settings.AddLogLine(QStringLiteral("Stop requested by %1; the window closes.").arg(QLatin1String(StopSignals::name(signal))));
        QMetaObject::invokeMethod(&window, &CTavrolinDlg::OnTrayExit, Qt::QueuedConnection);
    });
    const int code = QApplication::exec();
    runs.WaitForRunEnd();
    setUrlOpener(nullptr);
    setQuestionPresenter(nullptr);
    setMessageBoxPresenter(nullptr);
    return code;
}
