// The window's start, built into the window module that the program loads only when it opens its window,
// so that an import started by a scheduler loads no widget or browser library.
#include "app/AppSettings.h"
#include "app/SessionBusProbe.h"
#include "app/ShowWindowChannel.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "base/TextFormat.h"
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

#include <unistd.h>

const char tavrolinWindowBuild[] = TAVROLIN_BUILD_MARK;

namespace {

// A bus answers its first line within milliseconds; this is the longest the window waits for it.
constexpr std::chrono::milliseconds kBusProbeDeadline(2000);

// Why the window runs without the session bus (and so without its tray icon), when it does.
void logBusState(AppSettings& settings, const SessionBusProbe& bus)
{
    if (bus.state() == SessionBusProbe::State::Silent)
        settings.AddLogLine(langFormat(1333, {bus.address()}));
    else if (bus.state() == SessionBusProbe::State::Unusable)
        settings.AddLogLine(langFormat(1334, {bus.address()}));
}

// The browser engine ends a process of root that keeps its sandbox on. The pages are built by the program
// and load nothing from outside, so as root they run without it; it must be off before the engine starts.
bool runPagesWithoutSandboxAsRoot()
{
    if (geteuid() != 0)
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}

}  // namespace

int tavrolinRunWindow(int* argc, char** argv, bool autoMode)
{
    // Before the toolkit or any of its threads starts: a bus that never answers would hang the window.
    const SessionBusProbe bus = SessionBusProbe::run(kBusProbeDeadline);
    bus.applyToProcess();
    const bool withoutSandbox = runPagesWithoutSandboxAsRoot();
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
    logBusState(settings, bus);
    if (withoutSandbox)
        settings.AddLogLine(languageTexts().text(1359));
    if (!InstallQtTranslation(settings.values().m_bGerman))
        settings.AddLogLine(languageTexts().text(1384));

    RunControl runs(settings);
    SystemTrayIcon tray;
    SystemDesktopShell shell;
    CTavrolinDlg window(settings, runs, tray, shell);
    ShowWindowChannel channel;
    QObject::connect(&channel, &ShowWindowChannel::showRequested, &window, &CTavrolinDlg::OnShowUI);
    channel.listen();
    QObject::connect(&window, &CTavrolinDlg::exited, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // A stop signal ends the window as the tray's Exit does: a run stops at a message boundary first. Taken
    // before the window logs its start, so that a signal sent after that line always closes it this way.
    const StopSignals stopSignals([&settings, &window](int signal) {
        settings.AddLogLine(QStringLiteral("Stop requested by %1; the window closes.").arg(QLatin1String(StopSignals::name(signal))));
        QMetaObject::invokeMethod(&window, &CTavrolinDlg::OnTrayExit, Qt::QueuedConnection);
    });
    window.OnInitDialog(autoMode);
    const int code = QApplication::exec();
    runs.WaitForRunEnd();
    setUrlOpener(nullptr);
    setQuestionPresenter(nullptr);
    setMessageBoxPresenter(nullptr);
    return code;
}
