// tavrolin-screens DIR: writes pictures of the main window, in normal and compact width, of its pages, of
// the account dialogs, the import chooser, the target dialogs and the message log's dialogs, of the
// configuration in the XDG folders of the environment (scripts/screens makes a demo one).

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "db/OdbcEnvironment.h"
#include "db/OdbcInstaller.h"
#include "engine/RunControl.h"
#include "engine/MailAccount.h"
#include "startup/LoadSettings.h"
#include "ui/PrimaryScreenFonts.h"
#include "store/AccountRecords.h"
#include "store/ConnectionExport.h"
#include "pages/ConnectionWizard.h"
#include "pages/SamplePage.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "ui/CTavrolinDlg.h"
#include "ui/DesktopShell.h"
#include "ui/DetectIncomingMailServer.h"
#include "ui/CreateConnection.h"
#include "ui/EMLFilter.h"
#include "ui/EMLReset.h"
#include "ui/EditAccount.h"
#include "ui/EditConExcelInfo.h"
#include "ui/EditConnectionAccount.h"
#include "ui/EditConnectionImapSource.h"
#include "ui/EditConnectionName.h"
#include "ui/EditConnectionODBC.h"
#include "ui/EditFields.h"
#include "ui/EditConnectionOldMessages.h"
#include "ui/EditConnectionTable.h"
#include "ui/FileChooser.h"
#include "ui/OdbcSourcePicker.h"
#include "ui/PageSchemeHandler.h"
#include "ui/PageView.h"
#include "ui/SetupTimer.h"
#include "ui/SystemTrayIcon.h"
#include "ui/WorkerDialog.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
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

// The import chooser as the connections page opens it, on a folder holding an export of the first connection.
bool writeImportChooserPicture(QWidget& window, AppSettings& settings, const QString& path)
{
    const QTemporaryDir folder;
    const auto connections = ReadConnections();
    if (!folder.isValid() || !connections || connections.value().empty())
        return false;
    const QString exported = folder.filePath(lang(530) + kExportFileSuffix);
    if (const Status written = ExportConnection(settings, connections.value().front().id, exported); !written) {
        std::fprintf(stderr, "tavrolin-screens: no export file: %s\n", qPrintable(written.error()));
        return false;
    }
    FileChooser chooser(&window, lang(534), folder.path(), FileChooser::importFilter());
    chooser.setFileMode(QFileDialog::ExistingFile);
    // The folder is listed on a thread of the model's; its answer is queued, so it cannot come before the loop.
    const QString listed = QDir::cleanPath(folder.path());
    auto* model = chooser.findChild<QFileSystemModel*>();
    if (model == nullptr)
        return false;
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &loop, [&](const QString& loaded) {
        if (loaded == listed)
            loop.quit();
    });
    chooser.show();
    loop.exec();
    if (model->rowCount(model->index(listed)) != 1) {
        std::fprintf(stderr, "tavrolin-screens: the import chooser does not list the export file\n");
        return false;
    }
    return writeDialogPicture(chooser, path);
}

// A dialog that shows a page: it is given the time to load and draw it.
bool writePageDialogPicture(QDialog& dialog, PageView& page, const QString& path)
{
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(&page, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    return writeDialogPicture(dialog, path);
}

// The target dialog, its picker, the first Excel hint and the table dialog, on the first connection.
bool writeTargetDialogPictures(QWidget& window, AppSettings& settings, const QString& folder)
{
    const auto connections = ReadConnections();
    if (!connections || connections.value().empty())
        return false;
    const int id = connections.value().front().id;
    const QString target = GetConnectionOdbc(id);
    EditConnectionODBC targetDialog(target, &window);
    bool ok = writePageDialogPicture(targetDialog, *targetDialog.pageView(), folder + "/target-dialog.png");
    OdbcSourcePicker picker(OdbcEnvironment::instance().dataSources(), OdbcInstaller::installedDrivers(), &targetDialog);
    if (picker.driverList()->count() > 0)
        picker.driverList()->item(0)->setSelected(true);
    picker.settingsEdit()->setText(QStringLiteral("Server=db.demo.example;Database=mail;UID=importer;PWD=****"));
    ok = writeDialogPicture(picker, folder + "/odbc-source-picker.png") && ok;
    EditConExcelInfo hint(ExcelHintForm::First, &window);
    ok = writePageDialogPicture(hint, *hint.pageView(), folder + "/excel-hint-dialog.png") && ok;
    EditConnectionTable tableDialog(target, GetConnectionTable(id), GetConnectionFields(id),
                                    FieldLocale::of(settings.values().m_bGerman), &window);
    tableDialog.FillTableList();
    if (tableDialog.columnList()->topLevelItemCount() == 0) {
        std::fprintf(stderr, "tavrolin-screens: the table dialog lists no column\n");
        ok = false;
    }
    return writeDialogPicture(tableDialog, folder + "/table-dialog.png") && ok;
}

// The demo connection with a field ("Web shop orders"), else the first one; none without connections.
std::optional<int> demoConnection()
{
    const auto connections = ReadConnections();
    if (!connections || connections.value().empty())
        return std::nullopt;
    const auto shown = std::find_if(connections.value().begin(), connections.value().end(),
                                    [](const ConnectionEntry& c) { return c.name.startsWith(QLatin1String("Web")); });
    return shown == connections.value().end() ? connections.value().front().id : shown->id;
}

// The editor page of the demo connection with a field and each of the connection editor's dialogs.
bool writeConnectionEditorPictures(CTavrolinDlg& window, const QString& folder)
{
    const std::optional<int> demo = demoConnection();
    if (!demo)
        return false;
    const int id = *demo;
    window.ShowPage(PageRef::connectionEditor(id));
    waitForPage(window);
    bool ok = writePicture(window, QSize(1400, 1400), folder + "/connection-editor-page.png");
    const auto saveNothing = [](const QString&) { return Status::success(); };
    const QString proposed = ProposedConnectionName(QDateTime::currentDateTime(), appSettings().values().m_bUsDateFormat);
    CreateConnection create(proposed, saveNothing, &window);
    ok = writeDialogPicture(create, folder + "/create-connection-dialog.png") && ok;
    EditConnectionName rename(GetConnectionName(id), saveNothing, &window);
    ok = writeDialogPicture(rename, folder + "/connection-name-dialog.png") && ok;
    EditConnectionImapSource source(GetConnectionImapFolder(id), saveNothing, &window);
    ok = writeDialogPicture(source, folder + "/imap-source-dialog.png") && ok;
    EditConnectionOldMessages oldMessages({2, QStringLiteral("Archive/Imported")},
                                          [](const OldMessageSetting&) { return Status::success(); }, &window);
    ok = writeDialogPicture(oldMessages, folder + "/old-messages-dialog.png") && ok;
    EditConnectionAccount account(id, {}, &window);
    ok = writeDialogPicture(account, folder + "/account-filter-dialog.png") && ok;
    return ok;
}

// The field editor on a stored sample of the demo connection (no server), simulated, and both result dialogs.
bool writeFieldEditorPictures(QWidget& window, AppSettings& settings, const QString& folder)
{
    const std::optional<int> demo = demoConnection();
    if (!demo)
        return false;
    const int id = *demo;
    FieldEditorInput input{id, FieldMap(FieldLocale::of(settings.values().m_bGerman)), {}, {}};
    input.map.Load(GetConnectionFields(id));
    const QString document = QStringLiteral(
        "From: Anna Example <anna@shop.example>\nTo: orders@demo.example\nSubject: Order 10417\n\n"
        "Thank you for your order.\n\nOrder number: 10417\nItems: 3\nTotal: 59.70 EUR\n");
    input.samplePage = BuildSamplePage({"Anna Example <anna@shop.example>", "orders@demo.example", "Order 10417"}, document);
    EditFields editor(settings, input, &window);
    editor.showResult = [](SampleResultDialog::Form) {};
    editor.OnBnClickedSimulate();
    bool ok = writePageDialogPicture(editor, *editor.pageView(), folder + "/field-editor.png");
    SampleResultDialog found(SampleResultDialog::Form::Found, &window);
    ok = writeDialogPicture(found, folder + "/sample-found-dialog.png") && ok;
    SampleResultDialog noneFound(SampleResultDialog::Form::NoneFound, &window);
    return writeDialogPicture(noneFound, folder + "/sample-none-found-dialog.png") && ok;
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
    // The window's own fonts, so that the pictures show what it shows.
    if (const auto fatal = LoadSettings(settings, PrimaryScreenFonts()))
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
    window.ShowPage(PageRef::settings());
    waitForPage(window);
    ok = writePicture(window, QSize(1400, 1200), folder + "/settings-page.png") && ok;
    window.ShowPage(PageRef::connections());
    waitForPage(window);
    ok = writePicture(window, QSize(1400, 800), folder + "/connections-page.png") && ok;
    window.ShowPage(PageRef::accounts());
    waitForPage(window);
    ok = writePicture(window, QSize(1400, 800), folder + "/accounts-page.png") && ok;

    DetectIncomingMailServer detection(&window, [](const QString&, const StopFlag&) { return false; });
    detection.addressEdit()->setText(QStringLiteral("orders@demo.example"));
    ok = writeDialogPicture(detection, folder + "/detect-server-dialog.png") && ok;
    const auto accounts = ReadAccounts(AccountList::MailAccounts);
    const auto account = accounts && !accounts.value().empty() ? ReadAccountSettings(accounts.value().front().id)
                                                               : Result<std::optional<AccountSettings>>(std::nullopt);
    EditAccount accountDialog(account && account.value() ? *account.value() : AccountSettings{},
                              TlsOptionsOf(settings), &window);
    ok = writeDialogPicture(accountDialog, folder + "/account-dialog.png") && ok;
    WorkerDialog accountTest(&accountDialog, lang(117));
    accountTest.start(lang(1319), [](const StopFlag& stop, const WorkerDialog::StepReport&) {
        while (!stop.requested())
            QThread::msleep(20);
    });
    ok = writeDialogPicture(accountTest, folder + "/worker-dialog.png") && ok;
    ok = writeImportChooserPicture(window, settings, folder + "/import-file-dialog.png") && ok;
    ok = writeConnectionEditorPictures(window, folder) && ok;

    window.OnBnClickedMessageLog();
    waitForPage(window);
    ok = writePicture(window, QSize(1400, 800), folder + "/message-log-page.png") && ok;
    EMLFilter logFilter(window.logFilter(), &window);
    ok = writeDialogPicture(logFilter, folder + "/message-log-filter-dialog.png") && ok;
    EMLReset logReset(window.logFilter(), &window);
    ok = writeDialogPicture(logReset, folder + "/message-log-reset-dialog.png") && ok;
    SetupTimer timer(settings, &window);
    ok = writeDialogPicture(timer, folder + "/timer-dialog.png") && ok;
    ok = writeTargetDialogPictures(window, settings, folder) && ok;
    ok = writeFieldEditorPictures(window, settings, folder) && ok;
    return ok ? 0 : 1;
}
