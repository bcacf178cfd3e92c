// tavrolin-screens [--german] DIR: writes a picture of every page and dialog of the window into DIR, in
// the order a user meets them, of the configuration in the XDG folders of the environment (scripts/screens
// makes a demo one); each picture is checked as it is grabbed (PictureWriter). With --german the
// configuration is switched to German first, as the settings page does it, and the main window, the
// settings page and two of Qt's own dialogs are pictured in that language.

#include "app/AppPaths.h"
#include "app/AppSettings.h"
#include "app/IniFile.h"
#include "base/LanguageTexts.h"
#include "db/OdbcEnvironment.h"
#include "db/OdbcInstaller.h"
#include "engine/MailAccount.h"
#include "engine/RunControl.h"
#include "pages/CommandLink.h"
#include "pages/ConnectionWizard.h"
#include "pages/SamplePage.h"
#include "startup/LoadSettings.h"
#include "store/AccountRecords.h"
#include "store/ConnectionExport.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "tools/PictureWriter.h"
#include "ui/CTavrolinDlg.h"
#include "ui/CreateConnection.h"
#include "ui/DesktopShell.h"
#include "ui/DetectIncomingMailServer.h"
#include "ui/EMLFilter.h"
#include "ui/EMLReset.h"
#include "ui/EditAccount.h"
#include "ui/EditConExcelInfo.h"
#include "ui/EditConnectionAccount.h"
#include "ui/EditConnectionImapSource.h"
#include "ui/EditConnectionName.h"
#include "ui/EditConnectionODBC.h"
#include "ui/EditConnectionOldMessages.h"
#include "ui/EditConnectionTable.h"
#include "ui/EditFields.h"
#include "ui/FileChooser.h"
#include "ui/OdbcSourcePicker.h"
#include "ui/PageSchemeHandler.h"
#include "ui/PageView.h"
#include "ui/PrimaryScreenFonts.h"
#include "ui/QtTranslation.h"
#include "ui/SystemTrayIcon.h"
#include "ui/WorkerDialog.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

const QSize kWindowSize(1400, 800);
constexpr int kRunMs = 60000;

class NoShell final : public DesktopShell
{
public:
    bool open(const QUrl&) override { return false; }
};

// What a click on a command link of the window's page does.
void click(CTavrolinDlg& window, const QString& address)
{
    emit window.pageView()->linkClicked(QUrl(address));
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

// The settings of the connection's account; empty ones when it has none.
AccountSettings accountOf(int connection)
{
    int account = -1;
    QString filter;
    GetConnectionAccount(connection, account, filter);
    const auto settings = ReadAccountSettings(account);
    return settings && settings.value() ? *settings.value() : AccountSettings{};
}

// A runDialog of the target dialog: the chooser or picker it opens is pictured and cancelled.
auto pictureOpened(PictureWriter& pictures, const QString& name)
{
    return [&pictures, name](QDialog& opened) {
        pictures.dialog(opened, name);
        return int(QDialog::Rejected);
    };
}

// The main window as it opens, and in compact width.
void writeStartPictures(PictureWriter& pictures, CTavrolinDlg& window)
{
    pictures.page(window, kWindowSize, QStringLiteral("main-window.png"), [&] { window.OnInitDialog(false); });
    pictures.window(window, QSize(1100, 700), QStringLiteral("main-window-compact.png"));
}

// The new-connection wizard's name and account steps, with the account's detection, dialog and test.
void writeAccountStepPictures(PictureWriter& pictures, CTavrolinDlg& window, AppSettings& settings, int connection)
{
    const auto saveNothing = [](const QString&) { return Status::success(); };
    const QString proposed = ProposedConnectionName(QDateTime::currentDateTime(), settings.values().m_bUsDateFormat);
    CreateConnection create(proposed, saveNothing, &window);
    pictures.dialog(create, QStringLiteral("create-connection-dialog.png"));
    EditConnectionAccount account(connection, {}, &window);
    pictures.dialog(account, QStringLiteral("account-filter-dialog.png"));

    DetectIncomingMailServer detection(&window, [](const QString&, const StopFlag&) { return false; });
    detection.addressEdit()->setText(QStringLiteral("orders@demo.example"));
    pictures.dialog(detection, QStringLiteral("detect-server-dialog.png"));
    EditAccount accountDialog(accountOf(connection), TlsOptionsOf(settings), &window);
    pictures.dialog(accountDialog, QStringLiteral("account-dialog.png"));
    WorkerDialog accountTest(&accountDialog, lang(117));
    accountTest.start(lang(1319), [](const StopFlag& stop, const WorkerDialog::StepReport&) {
        while (!stop.requested())
            QThread::msleep(20);
    });
    pictures.dialog(accountTest, QStringLiteral("account-test-dialog.png"));
}

// The wizard's target steps: the target dialog with the SQLite file chooser and the ODBC picker it opens,
// the first workbook hint and the table dialog.
void writeTargetStepPictures(PictureWriter& pictures, CTavrolinDlg& window, AppSettings& settings, int connection)
{
    const QString target = GetConnectionOdbc(connection);
    EditConnectionODBC targetDialog(target, &window);
    pictures.dialog(targetDialog, QStringLiteral("target-dialog.png"));
    targetDialog.runDialog = pictureOpened(pictures, QStringLiteral("sqlite-file-dialog.png"));
    targetDialog.SelectAccessFile();
    targetDialog.runDialog = [&pictures](QDialog& opened) {
        // A driver chosen and its settings typed, as a user fills the picker in.
        if (auto* picker = qobject_cast<OdbcSourcePicker*>(&opened)) {
            if (picker->driverList()->count() > 0)
                picker->driverList()->item(0)->setSelected(true);
            picker->settingsEdit()->setText(QStringLiteral("Server=db.demo.example;Database=mail;UID=importer;PWD=****"));
        }
        pictures.dialog(opened, QStringLiteral("odbc-source-picker.png"));
        return int(QDialog::Rejected);
    };
    targetDialog.SelectOdbcDataSource();

    EditConExcelInfo hint(ExcelHintForm::First, &window);
    pictures.dialog(hint, QStringLiteral("excel-hint-1-dialog.png"));
    EditConnectionTable tableDialog(target, GetConnectionTable(connection), GetConnectionFields(connection),
                                    FieldLocale::of(settings.values().m_bGerman), &window);
    tableDialog.FillTableList();
    if (tableDialog.columnList()->topLevelItemCount() == 0)
        pictures.fail(QStringLiteral("table-dialog.png"), QStringLiteral("it lists no column"));
    pictures.dialog(tableDialog, QStringLiteral("table-dialog.png"));
}

// The field editor on a stored sample (no server), simulated, with both result dialogs; its loading and
// not-found pages; the second workbook hint, which follows it in the wizard.
void writeFieldEditorPictures(PictureWriter& pictures, CTavrolinDlg& window, AppSettings& settings, int connection)
{
    FieldEditorInput input{connection, FieldMap(FieldLocale::of(settings.values().m_bGerman)), {}, {}};
    input.map.Load(GetConnectionFields(connection));
    const QString document = QStringLiteral(
        "From: Anna Example <anna@shop.example>\nTo: orders@demo.example\nSubject: Order 10417\n\n"
        "Thank you for your order.\n\nOrder number: 10417\nItems: 3\nTotal: 59.70 EUR\n");
    input.samplePage = BuildSamplePage({"Anna Example <anna@shop.example>", "orders@demo.example", "Order 10417"}, document);
    EditFields editor(settings, input, &window);
    editor.showResult = [](SampleResultDialog::Form) {};
    editor.OnBnClickedSimulate();
    pictures.dialog(editor, QStringLiteral("field-editor.png"));
    SampleResultDialog found(SampleResultDialog::Form::Found, &window);
    pictures.dialog(found, QStringLiteral("sample-found-dialog.png"));
    SampleResultDialog noneFound(SampleResultDialog::Form::NoneFound, &window);
    pictures.dialog(noneFound, QStringLiteral("sample-none-found-dialog.png"));

    editor.pageView()->ShowHtml(BuildSampleLoadingPage());
    pictures.dialog(editor, QStringLiteral("field-editor-loading.png"));
    int account = -1;
    QString filter;
    GetConnectionAccount(connection, account, filter);
    editor.pageView()->ShowHtml(BuildSampleNotFoundPage(GetAccountEmail(account), filter));
    pictures.dialog(editor, QStringLiteral("field-editor-not-found.png"));

    EditConExcelInfo hint(ExcelHintForm::Second, &window);
    pictures.dialog(hint, QStringLiteral("excel-hint-2-dialog.png"));
}

// The editor page of the connection and the dialogs of its rows.
void writeConnectionEditorPictures(PictureWriter& pictures, CTavrolinDlg& window, int connection)
{
    pictures.page(window, QSize(1400, 1400), QStringLiteral("connection-editor-page.png"),
                  [&] { window.ShowPage(PageRef::connectionEditor(connection)); });
    const auto saveNothing = [](const QString&) { return Status::success(); };
    EditConnectionName rename(GetConnectionName(connection), saveNothing, &window);
    pictures.dialog(rename, QStringLiteral("connection-name-dialog.png"));
    EditConnectionImapSource source(GetConnectionImapFolder(connection), saveNothing, &window);
    pictures.dialog(source, QStringLiteral("imap-source-dialog.png"));
    EditConnectionOldMessages oldMessages({2, QStringLiteral("Archive/Imported")},
                                          [](const OldMessageSetting&) { return Status::success(); }, &window);
    pictures.dialog(oldMessages, QStringLiteral("old-messages-dialog.png"));
}

// The connections page, and the window after a run of every enabled connection from there: the run's
// lines in the activity log, the page built again as the run left the rows.
void writeRunPictures(PictureWriter& pictures, CTavrolinDlg& window, RunControl& runs)
{
    pictures.page(window, kWindowSize, QStringLiteral("connections-page.png"),
                  [&] { window.ShowPage(PageRef::connections()); });
    const QString name = QStringLiteral("main-window-run.png");
    pictures.page(window, kWindowSize, name, [&] {
        QEventLoop loop;
        QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
        // Queued after the window's own slot, which builds the page again.
        QObject::connect(&runs, &RunControl::runFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        window.OnBnClickedRun();
        loop.exec();
        if (runs.isRunning())
            pictures.fail(name, QStringLiteral("the run did not end within a minute"));
    });
}

// The message log page and its filter and reset dialogs.
void writeMessageLogPictures(PictureWriter& pictures, CTavrolinDlg& window)
{
    pictures.page(window, kWindowSize, QStringLiteral("message-log-page.png"), [&] { window.OnBnClickedMessageLog(); });
    EMLFilter logFilter(window.logFilter(), &window);
    pictures.dialog(logFilter, QStringLiteral("message-log-filter-dialog.png"));
    EMLReset logReset(window.logFilter(), &window);
    pictures.dialog(logReset, QStringLiteral("message-log-reset-dialog.png"));
}

// The accounts and settings pages, the data folder chooser of the settings page and the timer dialog.
void writeSettingsPictures(PictureWriter& pictures, CTavrolinDlg& window)
{
    pictures.page(window, kWindowSize, QStringLiteral("accounts-page.png"), [&] { window.ShowPage(PageRef::accounts()); });
    pictures.page(window, QSize(1400, 1200), QStringLiteral("settings-page.png"),
                  [&] { window.ShowPage(PageRef::settings()); });
    pictures.modalDialog([&] { click(window, CommandAddress(QStringLiteral("datafolder"))); },
                         QStringLiteral("data-folder-dialog.png"));
    pictures.modalDialog([&] { window.OnBnClickedTimer(); }, QStringLiteral("timer-dialog.png"));
}

// The export and import choosers of the connections page, on the documents folder with an earlier export.
void writeExchangePictures(PictureWriter& pictures, CTavrolinDlg& window, AppSettings& settings, int connection)
{
    const QString exported = QDir(FileChooser::documentsFolder()).filePath(QStringLiteral("web-shop-orders") + kExportFileSuffix);
    if (const Status written = ExportConnection(settings, connection, exported); !written)
        pictures.fail(QStringLiteral("import-file-dialog.png"), QStringLiteral("no export file: ") + written.error());
    window.ShowPage(PageRef::connections());
    pictures.modalDialog([&] { click(window, CommandAddress(QStringLiteral("exportconnect"), connection)); },
                         QStringLiteral("export-file-dialog.png"));
    pictures.modalDialog([&] { click(window, CommandAddress(QStringLiteral("importconnect"))); },
                         QStringLiteral("import-file-dialog.png"));
}

void writeWholeSet(PictureWriter& pictures, CTavrolinDlg& window, AppSettings& settings, RunControl& runs)
{
    writeStartPictures(pictures, window);
    const std::optional<int> demo = demoConnection();
    if (!demo) {
        pictures.fail(QStringLiteral("the connection pictures"), QStringLiteral("the configuration holds no connection"));
        return;
    }
    writeAccountStepPictures(pictures, window, settings, *demo);
    writeTargetStepPictures(pictures, window, settings, *demo);
    writeFieldEditorPictures(pictures, window, settings, *demo);
    writeConnectionEditorPictures(pictures, window, *demo);
    writeRunPictures(pictures, window, runs);
    writeMessageLogPictures(pictures, window);
    writeSettingsPictures(pictures, window);
    writeExchangePictures(pictures, window, settings, *demo);
}

// The main window and the settings page, and Qt's own texts: the standard buttons of a question box (the
// delete question, answered No) and the export file chooser.
void writeGermanSet(PictureWriter& pictures, CTavrolinDlg& window)
{
    pictures.page(window, kWindowSize, QStringLiteral("main-window-german.png"), [&] { window.OnInitDialog(false); });
    pictures.page(window, QSize(1400, 1200), QStringLiteral("settings-page-german.png"),
                  [&] { window.ShowPage(PageRef::settings()); });
    const std::optional<int> demo = demoConnection();
    if (!demo) {
        pictures.fail(QStringLiteral("the German dialogs"), QStringLiteral("the configuration holds no connection"));
        return;
    }
    window.ShowPage(PageRef::connections());
    pictures.modalDialog([&] { click(window, CommandAddress(QStringLiteral("deleteconnect"), *demo)); },
                         QStringLiteral("delete-question-german.png"));
    pictures.modalDialog([&] { click(window, CommandAddress(QStringLiteral("exportconnect"), *demo)); },
                         QStringLiteral("export-file-dialog-german.png"));
}

}  // namespace

int main(int argc, char* argv[])
{
    PageSchemeHandler::registerScheme();
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool german = arguments.removeAll(QStringLiteral("--german")) > 0;
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: tavrolin-screens [--german] DIR\n");
        return 2;
    }
    const QString folder = arguments.constFirst();
    QDir().mkpath(folder);
    // What the settings page's language switch writes; the language is read at the start.
    if (german)
        IniFile(AppPaths::settingsFolder() + QStringLiteral("config.ini"))
            .writeString(QStringLiteral("CONFIG"), QStringLiteral("LANGFILE"), QStringLiteral("deutsch.lang"));
    AppSettings& settings = appSettings();
    // The window's own fonts, so that the pictures show what it shows.
    if (const auto fatal = LoadSettings(settings, PrimaryScreenFonts()))
        return *fatal;
    if (!InstallQtTranslation(settings.values().m_bGerman)) {
        std::fprintf(stderr, "tavrolin-screens: Qt's German texts (qtbase_de.qm) are not installed\n");
        return 1;
    }
    RunControl runs(settings);
    SystemTrayIcon tray;
    NoShell shell;
    CTavrolinDlg window(settings, runs, tray, shell);
    PictureWriter pictures(folder);
    if (german)
        writeGermanSet(pictures, window);
    else
        writeWholeSet(pictures, window, settings, runs);
    return pictures.failed() ? 1 : 0;
}
