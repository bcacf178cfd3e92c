// tavrolin-screens DIR: writes pictures of the main window, in normal and compact width, of its pages and of
// the account dialogs, of the configuration in the XDG folders of the environment (scripts/screens makes a
// demo one).

#include "app/AppSettings.h"
#include "engine/RunControl.h"
#include "engine/MailAccount.h"
#include "startup/LoadSettings.h"
#include "store/AccountRecords.h"
#include "ui/CTavrolinDlg.h"
#include "ui/DesktopShell.h"
#include "ui/DetectIncomingMailServer.h"
#include "ui/EditAccount.h"
#include "ui/PageSchemeHandler.h"
#include "ui/PageView.h"
#include "ui/SystemTrayIcon.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <set>

namespace {

class NoShell final : public DesktopShell
{
public:
    bool open(const QUrl&) override { return false; }
};

// A picture whose page area holds a single colour shows nothing of the page.
bool pageAreaIsBlank(const QImage& image, const QRect& page)
{
    std::set<QRgb> colours;
    for (int y = page.top(); y <= page.bottom(); y += 3) {
        for (int x = page.left(); x <= page.right(); x += 3) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 1)
                return false;
        }
    }
    return true;
}

// Waits until the page view has loaded its page and drawn it.
void waitForPage(CTavrolinDlg& window)
{
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(window.pageView(), &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    loop.exec();
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

bool writePicture(CTavrolinDlg& window, QSize size, const QString& path)
{
    window.resize(size);
    QApplication::processEvents();
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    const QImage image = window.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect page = window.currentLayout().page;
    const QRect scaled(page.topLeft() * ratio, page.size() * ratio);
    if (pageAreaIsBlank(image, scaled.intersected(image.rect()))) {
        std::fprintf(stderr, "tavrolin-screens: the page area of %s is blank\n", qPrintable(path));
        return false;
    }
    return image.save(path);
}

bool writeDialogPicture(QDialog& dialog, const QString& path)
{
    dialog.show();
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    const bool saved = dialog.grab().save(path);
    dialog.hide();
    return saved;
}

}  // namespace

int main(int argc, char* argv[])
{
    PageSchemeHandler::registerScheme();
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavrolin-screens DIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    AppSettings& settings = appSettings();
    if (const auto fatal = LoadSettings(settings))
        return *fatal;
    RunControl runs(settings);
    SystemTrayIcon tray;
    NoShell shell;
    CTavrolinDlg window(settings, runs, tray, shell);
    window.OnInitDialog(false);
    window.show();
    waitForPage(window);
    bool ok = writePicture(window, QSize(1400, 800), folder + "/main-window.png");
    ok = writePicture(window, QSize(1100, 700), folder + "/main-window-compact.png") && ok;
    window.ShowSettingsPage();
    waitForPage(window);
    ok = writePicture(window, QSize(1400, 1200), folder + "/settings-page.png") && ok;
    window.ShowConnectionsPage();
    waitForPage(window);
    ok = writePicture(window, QSize(1400, 800), folder + "/connections-page.png") && ok;
    window.ShowAccountsPage();
    waitForPage(window);
    ok = writePicture(window, QSize(1400, 800), folder + "/accounts-page.png") && ok;

    DetectIncomingMailServer detection(&window, [](const QString&) { return false; });
    detection.addressEdit()->setText(QStringLiteral("orders@demo.example"));
    ok = writeDialogPicture(detection, folder + "/detect-server-dialog.png") && ok;
    const auto accounts = ReadAccounts(AccountList::MailAccounts);
    const auto account = accounts && !accounts.value().empty() ? ReadAccountSettings(accounts.value().front().id)
                                                               : Result<std::optional<AccountSettings>>(std::nullopt);
    EditAccount accountDialog(account && account.value() ? *account.value() : AccountSettings{},
                              TlsOptionsOf(settings), &window);
    ok = writeDialogPicture(accountDialog, folder + "/account-dialog.png") && ok;
    return ok ? 0 : 1;
}
