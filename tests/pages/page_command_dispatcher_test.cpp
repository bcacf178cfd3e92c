// The settings commands on real settings, config.ini, configuration database, autostart entry and run
// control in a private home; only the window's shell, chooser, boxes and clock are stand-ins.
#include "app/AppSettings.h"
#include "app/Autostart.h"
#include "app/IniFile.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "base/StopFlag.h"
#include "engine/RunControl.h"
#include "pages/ConnectionWizard.h"
#include "pages/FieldEditorModel.h"
#include "pages/PageCommandDispatcher.h"
#include "startup/LoadSettings.h"
#include "store/AccountRecords.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionDetails.h"
#include "store/ConnectionExport.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"
#include "support/LoadedSettingsTest.h"
#include "support/CoreApplication.h"
#include "support/FakePageContext.h"
#include "support/FakeMailServer.h"
#include "support/ParamName.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestHttpServer.h"
#include "support/TestLanguageFile.h"
#include "tools/ConfigSeed.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

QString text(int slot)
{
    return testLanguageText(slot);
}

class PageCommandDispatcherTest : public LoadedSettingsTest
{
protected:
    void SetUp() override
    {
        LoadedSettingsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_window.onRunRequest = [this](int id) { m_runs.StartRun(id); };
        m_window.runActive = [this] { return m_runs.isRunning(); };
    }
    void TearDown() override
    {
        m_runs.WaitForRunEnd();
        LoadedSettingsTest::TearDown();
    }

    CommandLink click(const QString& command) { return m_dispatcher.dispatch(QUrl("http://tavrolin.invalid/" + command)); }
    int iniInt(const char* key) const { return IniFile(appSettings().values().m_strIniPath).readInt("CONFIG", key, -1); }
    QString iniString(const char* key) const
    {
        return IniFile(appSettings().values().m_strIniPath).readString("CONFIG", key, "(none)");
    }

    RunControl m_runs{appSettings()};
    FakePageContext m_window;
    PageCommandDispatcher m_dispatcher{appSettings(), m_window};
};

TEST_F(PageCommandDispatcherTest, SwitchesFlipAndAreWrittenAtOnce)
{
    struct Switch
    {
        const char* command;
        bool SettingsValues::*flag;
        const char* key;
    };
    const Switch switches[] = {{"autoupdate", &SettingsValues::m_bAutoUpdate, "AUTOUPDATE"},
                               {"traynotify", &SettingsValues::m_bTrayNotification, "TRAYNOTIFICATION"},
                               {"anonymizeemail", &SettingsValues::m_bAnonymizeEmail, "ANONYMIZEEMAIL"},
                               {"anonymizesubject", &SettingsValues::m_bAnonymizeSubject, "ANONYMIZESUBJECT"}};
    int pages = 0;
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.command);
        const bool before = appSettings().values().*s.flag;
        click(s.command);
        EXPECT_EQ(appSettings().values().*s.flag, !before);
        EXPECT_EQ(iniInt(s.key), before ? 0 : 1);
        click(s.command);
        EXPECT_EQ(appSettings().values().*s.flag, before);
        EXPECT_EQ(iniInt(s.key), before ? 1 : 0);
        pages += 2;
        EXPECT_EQ(m_window.shown(PageRef::settings()), pages);
    }
    EXPECT_TRUE(m_window.messages.isEmpty());
}

TEST_F(PageCommandDispatcherTest, DateFormatAlternatesAndLanguageWritesTheOtherOneEachTime)
{
    const bool us = appSettings().values().m_bUsDateFormat;
    click("dateformat");
    EXPECT_EQ(appSettings().values().m_bUsDateFormat, !us);
    EXPECT_EQ(iniString("DATEFORMAT"), us ? "DE" : "US");
    click("dateformat");
    EXPECT_EQ(appSettings().values().m_bUsDateFormat, us);
    EXPECT_EQ(iniString("DATEFORMAT"), us ? "US" : "DE");
    EXPECT_EQ(m_window.shown(PageRef::settings()), 2);

    // Nothing changes in memory: the other language comes with the next start.
    click("language");
    click("language");
    EXPECT_EQ(iniString("LANGFILE"), "deutsch.lang");
    EXPECT_FALSE(appSettings().values().m_bGerman);
    EXPECT_EQ(m_window.messages, QStringList({text(74) + "|" + text(75), text(74) + "|" + text(75)}));
    EXPECT_EQ(m_window.shown(PageRef::settings()), 2);
}

TEST_F(PageCommandDispatcherTest, AutostartOnAndOff)
{
    ASSERT_FALSE(IsAutostartSet());
    click("enableautostart");
    EXPECT_TRUE(IsAutostartSet());
    EXPECT_TRUE(QFile::exists(AutostartEntryPath()));
    click("disableautostart");
    EXPECT_FALSE(IsAutostartSet());
    EXPECT_FALSE(QFile::exists(AutostartEntryPath()));
    EXPECT_EQ(m_window.shown(PageRef::settings()), 2);
}

TEST_F(PageCommandDispatcherTest, TimerLogAndFoldersGoToTheWindowAndTheShell)
{
    click("settimer");
    EXPECT_EQ(m_window.timerDialogs, 1);
    click("openlog");
    click("browselog");
    click("browsemessagefolder");
    const SettingsValues values = appSettings().values();
    EXPECT_EQ(m_window.opened, QList<QUrl>({QUrl::fromLocalFile(values.m_strLogFolder + "2024-05-01.txt"),
                                             QUrl::fromLocalFile(values.m_strLogFolder),
                                             QUrl::fromLocalFile(values.m_strEmlFolder)}));
    EXPECT_EQ(m_window.shown(PageRef::settings()), 0);
}

TEST_F(PageCommandDispatcherTest, UpdateCheckAsksAboutANewerVersionElseSaysThereIsNone)
{
    TestHttpServer server;
    ASSERT_TRUE(server.listening());
    appSettings().change([&](SettingsValues& v) { v.m_strUpdateUrl = server.baseUrl(); });
    static int questions = 0;
    questions = 0;
    setQuestionPresenter([](const QString&, const QString&) {
        ++questions;
        return false;
    });
    server.setAnswer("<V>5</V><M>0</M><B>0</B>");
    click("checkupdate");
    EXPECT_EQ(m_window.messages, QStringList({text(63) + "|" + text(58)}));
    EXPECT_EQ(questions, 0);

    server.setAnswer("<V>5</V><M>1</M><B>0</B>");
    click("checkupdate");
    setQuestionPresenter(nullptr);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(m_window.messages.size(), 1);
    EXPECT_EQ(appSettings().values().m_updateInfo.minor, 1);
    EXPECT_EQ(server.paths(), QStringList({"/download/online-update-QVEX.txt", "/download/online-update-QVEX.txt"}));
    EXPECT_EQ(m_window.shown(PageRef::settings()), 0);
}

TEST_F(PageCommandDispatcherTest, DataFolderMovesTheDatabaseAndIsWritten)
{
    const SettingsValues old = appSettings().values();
    click("datafolder");  // cancelled
    EXPECT_EQ(appSettings().values().m_strDataFolder, old.m_strDataFolder);
    EXPECT_EQ(m_window.shown(PageRef::settings()), 0);

    // A folder chooser gives existing folders.
    const QString folder = m_home.path() + "/Mail & Co";
    ASSERT_TRUE(QDir().mkpath(folder));
    m_window.chooseFolder = [&] { return folder; };
    click("datafolder");
    const SettingsValues now = appSettings().values();
    EXPECT_EQ(now.m_strDataFolder, folder + "/");
    EXPECT_TRUE(now.m_strLogFolder.startsWith(folder + "/logs/"));
    EXPECT_EQ(now.m_strEmlFolder, folder + "/eml/");
    EXPECT_TRUE(QDir(now.m_strLogFolder).exists());
    EXPECT_TRUE(QFile::exists(folder + "/tavrolin.db"));
    EXPECT_EQ(iniString("DATA"), folder + "/");
    EXPECT_TRUE(configDatabase().isOpen());
    EXPECT_EQ(m_window.shown(PageRef::settings()), 1);
    EXPECT_TRUE(m_window.messages.isEmpty());
}

TEST_F(PageCommandDispatcherTest, ALongDataFolderIsTheOneTheNextStartUses)
{
    // Longer than the 259 characters the profile rules read, made of names a file system takes.
    QString folder = m_home.path();
    for (int i = 0; i < 3; ++i)
        folder += "/" + QString(120, QChar('a' + i));
    ASSERT_TRUE(QDir().mkpath(folder));
    m_window.chooseFolder = [&] { return folder; };
    click("datafolder");
    ASSERT_EQ(appSettings().values().m_strDataFolder, folder + "/");
    EXPECT_TRUE(m_window.messages.isEmpty());

    configDatabase().close();
    appSettings().reset();
    ASSERT_FALSE(LoadSettings(appSettings()).has_value());
    EXPECT_EQ(appSettings().values().m_strDataFolder, folder + "/");
}

TEST_F(PageCommandDispatcherTest, AFailedDataFolderChangeKeepsEverything)
{
    m_home.writeFile("a-file", "x");
    m_window.chooseFolder = [&] { return m_home.path() + "/a-file/data"; };
    const SettingsValues old = appSettings().values();
    click("datafolder");
    const SettingsValues now = appSettings().values();
    EXPECT_EQ(now.m_strDataFolder, old.m_strDataFolder);
    EXPECT_EQ(now.m_strLogFolder, old.m_strLogFolder);
    EXPECT_EQ(now.m_strConfigConnect, old.m_strConfigConnect);
    EXPECT_EQ(iniString("DATA"), "(none)");
    EXPECT_EQ(m_window.messages, QStringList({text(69) + "|" + text(70)}));
    // The old database serves again.
    EXPECT_EQ(configDatabase().connectString(), old.m_strConfigConnect);
    EXPECT_TRUE(OpenConfigDatabase());
}

TEST_F(PageCommandDispatcherTest, DataFolderIsRefusedWhileARunIsActive)
{
    // A POP3 server that greets and then holds the run until the test lets it go.
    std::atomic<bool> release{false};
    FakeMailServer mail([&](FakeMailServer::Connection& connection) {
        connection.send("+OK ready\r\n");
        for (int i = 0; i < 2000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        connection.close();
    });
    const QString target = SqlProbe::sqliteConnectString(m_home.path() + "/target.db");
    ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)").ok());
    ConfigSeed::Account account{"orders@demo.example", 3, "127.0.0.1", int(mail.port()), "orders", "pw", 1, 0};
    ConfigSeed::Connection connection;
    connection.name = "orders";
    connection.accountId = ConfigSeed::AddAccount(configDatabase(), account).valueOr(-1);
    connection.odbc = target;
    connection.table = "orders";
    // A field with a start marker: without one the run ends before it reaches the server.
    connection.fields = {{"order_number", 1000, "Order number:", {}}};
    ASSERT_TRUE(ConfigSeed::AddConnection(configDatabase(), connection).ok());

    // A run that starts while the chooser is open stops the change after it.
    const SettingsValues old = appSettings().values();
    m_window.chooseFolder = [&] {
        m_runs.StartRun(-1);
        QDir().mkpath(m_home.path() + "/moved");
        return m_home.path() + "/moved";
    };
    click("datafolder");
    ASSERT_TRUE(m_runs.isRunning());
    // With the run active the chooser does not even open.
    click("datafolder");
    EXPECT_EQ(m_window.folderChoices, 1);
    EXPECT_EQ(m_window.messages, QStringList({text(1311) + "|" + text(64), text(1311) + "|" + text(64)}));
    EXPECT_EQ(appSettings().values().m_strDataFolder, old.m_strDataFolder);
    EXPECT_FALSE(QFile::exists(m_home.path() + "/moved/tavrolin.db"));
    EXPECT_EQ(iniString("DATA"), "(none)");
    EXPECT_EQ(m_window.shown(PageRef::settings()), 0);
    release = true;
    m_runs.WaitForRunEnd();
}

TEST_F(PageCommandDispatcherTest, LinksThatAreNoCommandOnlyReachTheShellWhenOpenable)
{
    const SettingsValues before = appSettings().values();
    for (const char* address : {"http://tavrolin.invalid/editconnect", "http://tavrolin.invalid/runconnect?x",
                                "http://tavrolin.invalid/emlopen?99999999999", "http://tavrolin.invalid/unknown",
                                "file:///etc/passwd", "javascript:alert(1)", "tavrolin://pages/tavrolinload.html"})
        m_dispatcher.dispatch(QUrl(address));
    EXPECT_TRUE(m_window.opened.isEmpty());
    EXPECT_EQ(m_window.shown(PageRef::settings()), 0);
    EXPECT_TRUE(m_window.messages.isEmpty());
    EXPECT_FALSE(m_runs.isRunning());

    const QUrl web("https://search.example/?q=http://tavrolin.invalid/datafolder");
    const QUrl mail("mailto:support@tavrolin.example");
    m_dispatcher.dispatch(web);
    m_dispatcher.dispatch(mail);
    EXPECT_EQ(m_window.opened, QList<QUrl>({web, mail}));
    EXPECT_EQ(m_window.folderChoices, 0);
    EXPECT_EQ(appSettings().values().m_strDataFolder, before.m_strDataFolder);
}

// Accounts: add, edit, delete through the window's dialogs, read back from the database.

TEST_F(PageCommandDispatcherTest, AddAccountCancelledAtEitherDialogLeavesNoRow)
{
    click("addaccount");  // detection cancelled
    m_window.detected = NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993};
    AccountSettings shown;
    m_window.editAccount = [&](const AccountSettings& account) -> std::optional<AccountSettings> {
        shown = account;
        return std::nullopt;
    };
    click("addaccount");  // account dialog cancelled
    EXPECT_TRUE(ReadAccounts(AccountList::All).value().empty());
    EXPECT_EQ(m_window.shown(PageRef::accounts()), 0);
    // The dialog showed the new account's values.
    EXPECT_EQ(shown.email, "anna@example.org");
    EXPECT_EQ(shown.server, "imap.example.org");
    EXPECT_EQ(shown.serverType, ServerType::ImapSsl);
    EXPECT_EQ(shown.port, 993);
    EXPECT_TRUE(shown.user.isEmpty() && shown.password.isEmpty());
}

TEST_F(PageCommandDispatcherTest, AddAccountConfirmedStoresTheDialogsValuesEncrypted)
{
    m_window.detected = NewAccount{"anna@example.org", "", ServerType::ImapSsl, 993};
    m_window.editAccount = [](AccountSettings account) -> std::optional<AccountSettings> {
        account.server = "mail.example.org";
        account.user = "anna";
        account.password = "s3cret;\"'\n";
        return account;
    };
    click("addaccount");
    EXPECT_EQ(m_window.shown(PageRef::accounts()), 1);
    const auto accounts = ReadAccounts(AccountList::MailAccounts).value();
    ASSERT_EQ(accounts.size(), 1u);
    CTAVROLIN_ACCOUNTS rs(configDatabase());
    rs.m_filter = RecordFilter::byId(accounts[0].id);
    ASSERT_TRUE(rs.Open().ok() && !rs.IsEOF());
    EXPECT_EQ(rs.m_EMAIL, "anna@example.org");
    EXPECT_EQ(rs.m_SERVER, "mail.example.org");
    EXPECT_EQ(rs.m_MAXMSG, 100);
    EXPECT_FALSE(LoadTextFromBinary(rs.m_PASS).contains("s3cret"));
    EXPECT_EQ(DecryptText(LoadTextFromBinary(rs.m_PASS)), "s3cret;\"'\n");
    EXPECT_EQ(DecryptText(LoadTextFromBinary(rs.m_USER)), "anna");
    EXPECT_FALSE(appSettings().activityLog().listLines().join('\n').contains("s3cret"));
}

TEST_F(PageCommandDispatcherTest, EditAndDeleteAccount)
{
    ConfigSeed::Account seeded{"orders@demo.example", 3, "pop.example.org", 110, "orders", "pw", 37, 0};
    const int id = ConfigSeed::AddAccount(configDatabase(), seeded).valueOr(-1);
    AccountSettings shown;
    m_window.editAccount = [&](AccountSettings account) -> std::optional<AccountSettings> {
        shown = account;
        account.password = "new password";
        return account;
    };
    click("editaccount?" + QString::number(id));
    EXPECT_EQ(shown.user, "orders");
    EXPECT_EQ(shown.password, "pw");
    EXPECT_EQ(shown.serverType, ServerType::Pop3Plain);
    EXPECT_EQ(ReadAccountSettings(id).value()->password, "new password");
    EXPECT_EQ(m_window.shown(PageRef::accounts()), 1);
    m_window.editAccount = [](const AccountSettings&) { return std::nullopt; };
    click("editaccount?" + QString::number(id));
    EXPECT_EQ(m_window.shown(PageRef::accounts()), 1);

    // A connection that uses the account keeps its id.
    const int connection = AddConnection("c").valueOr(-1);
    EXPECT_TRUE(SetConnectionAccount(connection, id, "").ok());
    m_window.answer = false;
    click("deleteaccount?" + QString::number(id));
    EXPECT_EQ(GetAccountEmail(id), "orders@demo.example");
    m_window.answer = true;
    click("deleteaccount?" + QString::number(id));
    EXPECT_EQ(GetAccountEmail(id), QString());
    EXPECT_EQ(m_window.questions, QStringList(2, text(132) + "|" + text(133)));
    EXPECT_EQ(m_window.shown(PageRef::accounts()), 2);
    int accountId = 0;
    QString filter;
    GetConnectionAccount(connection, accountId, filter);
    EXPECT_EQ(accountId, id);
}

// Connections: every command read back from the database.

TEST_F(PageCommandDispatcherTest, CopyEnableDisableAndDeleteConnection)
{
    const int id = AddConnection("A<B & C").valueOr(-1);
    const QString link = "?" + QString::number(id);
    click("disableconnect" + link);
    EXPECT_EQ(ReadConnections().value()[0].enabled, false);
    click("enableconnect" + link);
    EXPECT_EQ(ReadConnections().value()[0].enabled, true);
    EXPECT_EQ(m_window.shown(PageRef::connections()), 2);

    m_window.answer = false;
    click("copyconnect" + link);
    click("deleteconnect" + link);
    EXPECT_EQ(ReadConnections().value().size(), 1u);
    EXPECT_EQ(m_window.shown(PageRef::connections()), 2);
    m_window.answer = true;
    click("copyconnect" + link);
    click("copyconnect?9999");  // no such connection: nothing added
    const auto rows = ReadConnections().value();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(GetConnectionName(rows[1].id), "A<B & C");
    EXPECT_EQ(GetConnectionName(rows[0].id), text(520) + " A<B & C");
    click("deleteconnect" + link);
    EXPECT_EQ(ReadConnections().value().size(), 1u);
    EXPECT_EQ(m_window.questions,
              QStringList({text(522) + " A<B & C|" + text(523), text(146) + " A<B & C|" + text(147),
                           text(522) + " A<B & C|" + text(523), text(522) + " |" + text(523),
                           text(146) + " A<B & C|" + text(147)}));
    // After a delete the next connection gets a new id.
    EXPECT_GT(AddConnection("next").valueOr(-1), rows[0].id);
}

TEST_F(PageCommandDispatcherTest, ExportThenImportThroughThePageCommands)
{
    const int id = AddConnection("Orders").valueOr(-1);
    EXPECT_TRUE(SetConnectionTable(id, "orders").ok());
    click("exportconnect?" + QString::number(id));  // chooser cancelled
    EXPECT_TRUE(m_window.messages.isEmpty());
    m_window.exportFile = m_home.path() + "/orders.qvex.db";
    click("exportconnect?" + QString::number(id));
    EXPECT_EQ(m_window.messages, QStringList({text(532) + "|" + text(531)}));
    EXPECT_EQ(m_window.shown(PageRef::connections()), 0);

    click("importconnect");  // chooser cancelled
    EXPECT_EQ(m_window.shown(PageRef::connections()), 0);
    m_window.importFile = m_window.exportFile;
    click("importconnect");
    EXPECT_EQ(m_window.shown(PageRef::connections()), 1);
    const auto rows = ReadConnections().value();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, "Orders");
    EXPECT_EQ(GetConnectionTable(rows[1].id), "orders");
    EXPECT_GT(rows[1].id, id);

    // Failures are shown by the page, with the text the store gives.
    m_window.messages.clear();
    m_window.exportFile = appSettings().values().m_strDataFolder + "tavrolin.db";
    click("exportconnect?" + QString::number(id));
    m_window.importFile = m_home.path() + "/missing.qvex.db";
    click("importconnect");
    ASSERT_EQ(m_window.messages.size(), 2);
    EXPECT_EQ(m_window.messages[0], text(536) + "|" + text(531));
    EXPECT_TRUE(m_window.messages[1].startsWith(text(535))) << m_window.messages[1].toStdString();
    EXPECT_TRUE(m_window.messages[1].endsWith("|" + text(534))) << m_window.messages[1].toStdString();
    EXPECT_EQ(m_window.shown(PageRef::connections()), 1);
}

TEST_F(PageCommandDispatcherTest, ADamagedConnectionCanBeOpenedAndDeleted)
{
    const int id = AddConnection("damaged").valueOr(-1);
    EXPECT_TRUE(SetConnectionFields(id, "<TAVROLIN_NOF>99999999</TAVROLIN_NOF><FIELD0><TNAME>x").ok());
    EXPECT_TRUE(SetConnectionAccount(id, 3, "<SENDER>unclosed").ok());
    EXPECT_TRUE(SetConnectionOdbc(id, "DRIVER={SQLite3};Database=" + m_home.path() + "/missing.db;NoCreat=1").ok());
    click("editconnect?" + QString::number(id));
    EXPECT_EQ(m_window.pages, QList<PageRef>({PageRef::connectionEditor(id)}));
    click("deleteconnect?" + QString::number(id));
    EXPECT_TRUE(ReadConnections().value().empty());
}

TEST_F(PageCommandDispatcherTest, AnEditorWhoseTargetCannotBeReadOpensWithTheDriversWords)
{
    const int id = AddConnection("gone").valueOr(-1);
    const QString stored = "<TAVROLIN_NOF>0</TAVROLIN_NOF>";
    EXPECT_TRUE(SetConnectionFields(id, stored).ok());
    EXPECT_TRUE(SetConnectionTable(id, "orders").ok());
    EXPECT_TRUE(SetConnectionOdbc(id, "DRIVER={SQLite3};Database=" + m_home.path() + "/missing.db").ok());
    click("editconnect?" + QString::number(id));
    EXPECT_EQ(m_window.targetSteps, QStringList({text(1323)}));
    ASSERT_EQ(m_window.messages.size(), 1);
    // The driver's own words follow the text.
    EXPECT_TRUE(m_window.messages[0].startsWith(text(1324) + "\n")) << m_window.messages[0].toStdString();
    EXPECT_TRUE(m_window.messages[0].contains("[SQLite]")) << m_window.messages[0].toStdString();
    EXPECT_TRUE(m_window.messages[0].endsWith("|" + text(125)));
    EXPECT_EQ(m_window.pages, QList<PageRef>({PageRef::connectionEditor(id)}));
    EXPECT_EQ(GetConnectionFields(id), stored);
}

TEST_F(PageCommandDispatcherTest, RunCommandsStartTheirRunWithABalloon)
{
    const int first = AddConnection("first").valueOr(-1);
    EXPECT_TRUE(AddConnection("second").ok());
    click("runconnect?" + QString::number(first));
    m_runs.WaitForRunEnd();
    click("runallconnect");
    m_runs.WaitForRunEnd();
    EXPECT_EQ(m_window.runRequests, QList<int>({first, -1}));
    // The first run took exactly its connection.
    const QString log = appSettings().activityLog().listLines().join('\n');
    EXPECT_EQ(log.count("first"), 2) << qPrintable(log);
    EXPECT_EQ(log.count("second"), 1) << qPrintable(log);
    EXPECT_EQ(m_window.balloons, QStringList({text(1300) + "|" + text(1305), text(1300) + "|" + text(1306)}));
}

TEST_F(PageCommandDispatcherTest, HelpBoxTimerAndLaterCommands)
{
    click("hideconhelp");
    EXPECT_FALSE(appSettings().values().m_bShowConHelp);
    EXPECT_EQ(iniInt("SHOWCONHELP"), 0);
    EXPECT_EQ(m_window.shown(PageRef::connections()), 1);
    click("coninfoopenmanual");
    EXPECT_EQ(m_window.opened, QList<QUrl>({QUrl(text(548))}));
    click("timerconnect");
    EXPECT_EQ(m_window.timerDialogs, 1);
    click("reportconnect?1");
    EXPECT_EQ(m_window.logFilter, MessageLogFilter::day(m_window.now.date(), 1));
    EXPECT_EQ(m_window.shown(PageRef::messageLog()), 1);
    EXPECT_TRUE(m_window.messages.isEmpty());
}

// Writes the configuration database refuses reach the window as a message, and no page claims them.

TEST_F(PageCommandDispatcherTest, ARefusedEnableOrDisableIsShownAndTheListStays)
{
    const int on = AddConnection("on").valueOr(-1);
    const int off = AddConnection("off").valueOr(-1);
    ASSERT_TRUE(SetConnectionEnabled(off, false));
    ASSERT_TRUE(SqlProbe::refuseUpdates(configDatabase().connectString(), "TAVROLIN_CONNECTS", "no writes").ok());
    click("disableconnect?" + QString::number(on));
    click("enableconnect?" + QString::number(off));
    const auto rows = ReadConnections().value();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "off");
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_TRUE(rows[1].enabled);
    EXPECT_TRUE(m_window.pages.isEmpty());
    ASSERT_EQ(m_window.messages.size(), 2);
    for (const QString& message : m_window.messages) {
        EXPECT_TRUE(message.startsWith(text(1317) + "\n")) << qPrintable(message);
        EXPECT_TRUE(message.contains("no writes")) << qPrintable(message);
    }
}

TEST_F(PageCommandDispatcherTest, ARefusedAccountSaveIsShownAndANewAccountStays)
{
    ASSERT_TRUE(SqlProbe::refuseUpdates(configDatabase().connectString(), "TAVROLIN_ACCOUNTS", "no writes").ok());
    m_window.detected = NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993};
    m_window.editAccount = [](AccountSettings account) -> std::optional<AccountSettings> {
        account.user = "anna";
        return account;
    };
    click("addaccount");
    // The list shows the account as far as it was written, so that it can be edited again.
    const auto accounts = ReadAccounts(AccountList::MailAccounts).value();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].email, "anna@example.org");
    EXPECT_EQ(m_window.pages, QList<PageRef>({PageRef::accounts()}));
    ASSERT_EQ(m_window.messages.size(), 1);
    EXPECT_TRUE(m_window.messages[0].contains("no writes")) << qPrintable(m_window.messages[0]);

    click("editaccount?" + QString::number(accounts[0].id));
    EXPECT_EQ(m_window.pages.size(), 1);
    ASSERT_EQ(m_window.messages.size(), 2);
    EXPECT_TRUE(m_window.messages[1].contains("no writes")) << qPrintable(m_window.messages[1]);
    EXPECT_TRUE(ReadAccountSettings(accounts[0].id).value()->user.isEmpty());
}

// The editor page's commands act on the connection it shows and store what their dialogs give.

class EditorCommands : public PageCommandDispatcherTest
{
protected:
    void SetUp() override
    {
        PageCommandDispatcherTest::SetUp();
        m_id = AddConnection("Orders").valueOr(-1);
        ASSERT_GT(m_id, 0);
        m_window.currentConnection = m_id;
    }

    PageRef editor() const { return PageRef::connectionEditor(m_id); }

    int m_id = -1;
};

TEST_F(EditorCommands, DialogsArePresetFromTheRowAndTheirValuesStored)
{
    ASSERT_TRUE(SetConnectionImapFolder(m_id, "In&box"));
    ASSERT_TRUE(SetConnectionOldMessages(m_id, 2, "Done"));
    m_window.connectionName = [](PageContext::NameDialog, const QString&) { return std::optional<QString>("B<2>"); };
    m_window.imapSource = [](const QString&) { return std::optional<QString>("#NAME#\"x\""); };
    m_window.oldMessages = [](const OldMessageSetting&) { return std::optional(OldMessageSetting{1, {}}); };
    click("editconname");
    click("editconimapsource");
    click("editconoldmsg");
    EXPECT_EQ(m_window.connectionDialogs,
              QStringList({"name|Orders", "imapsource|In&box", "oldmessages|2 Done"}));
    EXPECT_EQ(GetConnectionName(m_id), "B<2>");
    EXPECT_EQ(GetConnectionImapFolder(m_id), "#NAME#\"x\"");
    int mode = -1;
    QString folder = "(none)";
    GetConnectionOldMessages(m_id, mode, folder);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(m_window.pages, QList<PageRef>({editor(), editor(), editor()}));
}

TEST_F(EditorCommands, CancelledDialogsStoreNothingAndStayOnThePage)
{
    for (const char* command : {"editconname", "editconimapsource", "editconoldmsg", "editconaccount"})
        click(command);
    EXPECT_EQ(m_window.connectionDialogs.size(), 4);
    EXPECT_EQ(m_window.connectionDialogs.last(), QString("account|%1").arg(m_id));
    EXPECT_EQ(GetConnectionName(m_id), "Orders");
    EXPECT_TRUE(m_window.pages.isEmpty());
}

TEST_F(EditorCommands, SwitchesHelpCopyAndDelete)
{
    click("disableeditcon");
    EXPECT_FALSE(ReadConnections().value()[0].enabled);
    click("editconsaveeml");  // a new connection keeps no copies: now it does
    EXPECT_EQ(ReadConnectionDetails(m_id).value()->saveEmlFlag, 0);
    EXPECT_EQ(m_window.pages, QList<PageRef>({editor(), editor()}));
    click("editconsilent");
    EXPECT_EQ(m_window.opened, QList<QUrl>({QUrl(text(334))}));

    m_window.answer = false;
    click("copyeditcon");
    click("deleteeditcon");
    EXPECT_EQ(ReadConnections().value().size(), 1u);
    EXPECT_EQ(m_window.questions, QStringList({text(522) + " Orders|" + text(523), text(146) + " Orders|" + text(147)}));
    m_window.answer = true;
    m_window.currentConnection = m_id;
    click("copyeditcon");
    EXPECT_EQ(ReadConnections().value().size(), 2u);
    m_window.currentConnection = m_id;
    click("deleteeditcon");
    const auto left = ReadConnections().value();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, text(520) + " Orders");
    EXPECT_EQ(m_window.pages.mid(2), QList<PageRef>({PageRef::connections(), PageRef::connections()}));
}

TEST_F(EditorCommands, WithoutAnEditorShownNothingHappens)
{
    m_window.currentConnection = -1;
    m_window.connectionName = [](PageContext::NameDialog, const QString&) { return std::optional<QString>("x"); };
    for (const char* command : {"closeeditcon", "deleteeditcon", "enableeditcon", "editconname", "editconsaveeml"})
        click(command);
    EXPECT_TRUE(m_window.pages.isEmpty());
    EXPECT_TRUE(m_window.questions.isEmpty());
    EXPECT_TRUE(m_window.connectionDialogs.isEmpty());
}

// The target and table commands: a new string drops the table and map of the old one, the same string
// keeps them; the table dialog stores its choice; a reset drops map and sample and stores the table chosen
// then, or none when the dialog is cancelled.
TEST_F(EditorCommands, TargetAndTableDialogsStoreWhatIsConfirmed)
{
    const QString first = "DRIVER={SQLite3};Database=/tmp/a.db";
    const QString map = "<TAVROLIN_NOF>0</TAVROLIN_NOF>";
    ASSERT_TRUE(SetConnectionOdbc(m_id, first));
    ASSERT_TRUE(SetConnectionTable(m_id, "orders"));
    ASSERT_TRUE(SetConnectionFields(m_id, map));
    ASSERT_TRUE(SetConnectionSampleMessage(m_id, "<p>sample</p>"));

    click("editconodbc");  // cancelled
    m_window.chosenTarget = first;
    click("editconodbc");
    EXPECT_EQ(m_window.targetDialogs, QStringList({first, first}));
    EXPECT_EQ(GetConnectionTable(m_id), "orders");
    EXPECT_EQ(GetConnectionFields(m_id), map);
    m_window.chosenTarget = "DRIVER={SQLite3};Database=/tmp/b.db";
    click("editconodbc");
    EXPECT_EQ(GetConnectionOdbc(m_id), "DRIVER={SQLite3};Database=/tmp/b.db");
    EXPECT_EQ(GetConnectionTable(m_id), "");
    EXPECT_EQ(GetConnectionFields(m_id), "");
    EXPECT_EQ(m_window.pages, QList<PageRef>({editor(), editor()}));

    m_window.chosenTable = TableChoice{"invoices", map};
    click("editcontable");
    EXPECT_EQ(GetConnectionTable(m_id), "invoices");
    EXPECT_EQ(GetConnectionFields(m_id), map);
    EXPECT_EQ(m_window.tableDialogs.last(), "DRIVER={SQLite3};Database=/tmp/b.db||");

    m_window.answer = false;
    click("editconresettable");
    EXPECT_EQ(GetConnectionFields(m_id), map) << "No keeps everything";
    m_window.answer = true;
    m_window.chosenTable.reset();
    click("editconresettable");
    EXPECT_EQ(m_window.tableDialogs.last(), "DRIVER={SQLite3};Database=/tmp/b.db|invoices|");
    EXPECT_EQ(GetConnectionTable(m_id), "");
    EXPECT_EQ(GetConnectionFields(m_id), "");
    const int empty = AddConnection("empty sample").valueOr(-1);
    ASSERT_TRUE(SetConnectionSampleMessage(empty, QString()));
    EXPECT_EQ(SqlProbe::scalar(configDatabase().connectString(),
                               QStringLiteral("SELECT a.SAMPLEMESSAGE = b.SAMPLEMESSAGE FROM TAVROLIN_CONNECTS a, "
                                              "TAVROLIN_CONNECTS b WHERE a.ID=%1 AND b.ID=%2")
                                   .arg(m_id)
                                   .arg(empty)),
              1);
    EXPECT_EQ(m_window.pages.size(), 4);
}

TEST_F(EditorCommands, ARefusedSaveIsShownAndClaimsNoPage)
{
    ASSERT_TRUE(SqlProbe::refuseUpdates(configDatabase().connectString(), "TAVROLIN_CONNECTS", "no writes").ok());
    m_window.connectionName = [](PageContext::NameDialog, const QString&) { return std::optional<QString>("New"); };
    click("editconname");
    click("editconsaveeml");
    EXPECT_EQ(GetConnectionName(m_id), "Orders");
    EXPECT_TRUE(m_window.pages.isEmpty());
    ASSERT_EQ(m_window.messages.size(), 2);
    for (const QString& message : m_window.messages)
        EXPECT_TRUE(message.contains("no writes")) << qPrintable(message);
}

// The new-connection wizard, ended at each of its steps in turn: what it leaves and the pages it shows.
// The field editor's OK or Cancel does not end it.

struct WizardRow
{
    const char* name;
    int confirmedSteps;  // dialogs confirmed before the first cancel: name, account, target, table
    int editorPages;     // how often the new connection's editor page is shown
    const char* target = "DRIVER={SQLite3};Database=/tmp/orders.db";
    int excelHints = 0;
    bool fieldEditorOk = false;
};

class ConnectionWizard : public PageCommandDispatcherTest, public ::testing::WithParamInterface<WizardRow>
{
};

TEST_P(ConnectionWizard, EndsAtTheFirstStepNotConfirmed)
{
    const WizardRow& row = GetParam();
    const int account = InsertAccount(NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993})
                            .valueOr(-1);
    int step = 0;
    m_window.connectionName = [&](PageContext::NameDialog dialog, const QString& name) -> std::optional<QString> {
        EXPECT_EQ(dialog, PageContext::NameDialog::Create);
        return step++ < row.confirmedSteps ? std::optional(name) : std::nullopt;
    };
    m_window.connectionAccount = [&](int id) {
        if (step++ >= row.confirmedSteps)
            return false;
        return SetConnectionAccount(id, account, "<SENDER>x</SENDER>").ok();
    };
    const QString fields = "<TAVROLIN_NOF>0</TAVROLIN_NOF>";
    if (row.confirmedSteps >= 3)
        m_window.chosenTarget = QString::fromUtf8(row.target);
    if (row.confirmedSteps >= 4)
        m_window.chosenTable = TableChoice{"orders", fields};
    m_window.fieldEditorOk = [&row](const FieldEditorInput&) { return row.fieldEditorOk; };
    click("addconnect");
    // The English texts without a date format of their own take the US form.
    EXPECT_EQ(m_window.connectionDialogs.value(0), "name|" + text(137) + " 05/01/2024 10:00:00");
    const auto rows = ReadConnections().value();
    if (row.confirmedSteps == 0) {
        EXPECT_TRUE(rows.empty());
        EXPECT_TRUE(m_window.pages.isEmpty());
        return;
    }
    ASSERT_EQ(rows.size(), 1u);
    const ConnectionEntry& made = rows[0];
    EXPECT_EQ(made.name, text(137) + " 05/01/2024 10:00:00");
    EXPECT_TRUE(made.enabled);
    EXPECT_EQ(made.accountId, row.confirmedSteps >= 2 ? account : -1);
    EXPECT_EQ(m_window.pages, QList<PageRef>(row.editorPages, PageRef::connectionEditor(made.id)));
    // The target dialog opens on an empty string, the table dialog on the string just stored.
    EXPECT_EQ(m_window.targetDialogs, row.confirmedSteps >= 2 ? QStringList({QString()}) : QStringList());
    EXPECT_EQ(GetConnectionOdbc(made.id), row.confirmedSteps >= 3 ? QString::fromUtf8(row.target) : QString());
    EXPECT_EQ(m_window.tableDialogs.size(), row.confirmedSteps >= 3 ? 1 : 0);
    EXPECT_EQ(GetConnectionTable(made.id), row.confirmedSteps >= 4 ? "orders" : "");
    if (row.confirmedSteps >= 4) {
        EXPECT_EQ(GetConnectionFields(made.id), fields);
    }
    EXPECT_EQ(m_window.excelHints.size(), row.excelHints);
    // The field editor opens after the table on every column, whatever its answer.
    ASSERT_EQ(m_window.fieldEditors.size(), row.confirmedSteps >= 4 ? 1 : 0);
    if (row.confirmedSteps >= 4) {
        EXPECT_EQ(m_window.fieldEditors[0].connectionId, made.id);
        EXPECT_EQ(m_window.fieldEditors[0].focusColumn, QString());
    }
}

const WizardRow kWizardRows[] = {
    {"CancelledAtTheName", 0, 0},
    {"CancelledAtTheAccount", 1, 1},
    {"CancelledAtTheTarget", 2, 2},
    {"CancelledAtTheTable", 3, 3},
    {"TableChosenFieldEditorCancelled", 4, 5},
    {"TableChosenFieldEditorConfirmed", 4, 5, "DRIVER={SQLite3};Database=/tmp/orders.db", 0, true},
    // A workbook's driver: the first hint after the target, the second at the end, after the field editor.
    {"WorkbookTarget", 4, 5, "DRIVER={Microsoft Excel Driver (*.xls)};DBQ=/tmp/orders.xls", 2},
};

INSTANTIATE_TEST_SUITE_P(Steps, ConnectionWizard, ::testing::ValuesIn(kWizardRows), ParamNameOfField());

TEST_F(PageCommandDispatcherTest, TheWizardProposesText137AndTheLocalTimeInTheDateFormat)
{
    const QDateTime now(QDate(2024, 12, 3), QTime(9, 5, 7));
    EXPECT_EQ(ProposedConnectionName(now, false), text(137) + " 03.12.2024 09:05:07");
    EXPECT_EQ(ProposedConnectionName(now, true), text(137) + " 12/03/2024 09:05:07");
}

// Every command of the table, once, with its dialogs confirmed: the page it ends on, or none.

enum class EndsOn { SamePage, Settings, Accounts, Connections, ConnectionEditor, MessageLog };

struct CommandRow
{
    const char* name;  // the command
    EndsOn page;
};

class PageCommandEnds : public PageCommandDispatcherTest, public ::testing::WithParamInterface<CommandRow>
{
protected:
    void SetUp() override
    {
        PageCommandDispatcherTest::SetUp();
        m_connection = AddConnection("c").valueOr(-1);
        m_account = InsertAccount(NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993})
                        .valueOr(-1);
        m_window.detected = NewAccount{"bert@example.org", "imap.example.org", ServerType::ImapSsl, 993};
        m_window.editAccount = [](const AccountSettings& account) { return std::optional(account); };
        m_window.chooseFolder = [this] {
            QDir().mkpath(m_home.path() + "/data");
            return m_home.path() + "/data";
        };
        m_window.exportFile = m_home.path() + "/c.qvex.db";
        ASSERT_TRUE(ExportConnection(appSettings(), m_connection, m_window.exportFile).ok());
        m_window.importFile = m_window.exportFile;
        // The editor's commands act on the connection it shows; the wizard has its own table below.
        m_window.currentConnection = m_connection;
        m_window.connectionName = [](PageContext::NameDialog dialog, const QString& name) -> std::optional<QString> {
            if (dialog == PageContext::NameDialog::Create)
                return std::nullopt;
            return name + "2";
        };
        m_window.imapSource = [](const QString&) { return std::optional<QString>("Archive"); };
        m_window.oldMessages = [](const OldMessageSetting&) { return std::optional(OldMessageSetting{1, {}}); };
        m_window.connectionAccount = [](int) { return true; };
        m_window.chosenTarget = "DRIVER={SQLite3};Database=" + m_home.path() + "/other.db";
        m_window.chosenTable = TableChoice{"orders", "<TAVROLIN_NOF>0</TAVROLIN_NOF>"};
    }

    std::optional<PageRef> expected(EndsOn page) const
    {
        switch (page) {
        case EndsOn::Settings:
            return PageRef::settings();
        case EndsOn::Accounts:
            return PageRef::accounts();
        case EndsOn::Connections:
            return PageRef::connections();
        case EndsOn::ConnectionEditor:
            return PageRef::connectionEditor(m_connection);
        case EndsOn::MessageLog:
            return PageRef::messageLog();
        case EndsOn::SamePage:
            break;
        }
        return std::nullopt;
    }

    int m_connection = -1;
    int m_account = -1;
};

TEST_P(PageCommandEnds, OnItsPage)
{
    const CommandRow& row = GetParam();
    const QString command = QString::fromLatin1(row.name);
    const int id = command.contains("account") ? m_account : m_connection;
    click(command + "?" + QString::number(id));
    m_runs.WaitForRunEnd();
    const std::optional<PageRef> page = expected(row.page);
    EXPECT_EQ(m_window.pages, page ? QList<PageRef>({*page}) : QList<PageRef>());
}

const CommandRow kCommandRows[] = {
    {"checkupdate", EndsOn::SamePage},
    {"autoupdate", EndsOn::Settings},
    {"datafolder", EndsOn::Settings},
    {"language", EndsOn::SamePage},
    {"dateformat", EndsOn::Settings},
    {"enableautostart", EndsOn::Settings},
    {"disableautostart", EndsOn::Settings},
    {"traynotify", EndsOn::Settings},
    {"settimer", EndsOn::SamePage},
    {"anonymizeemail", EndsOn::Settings},
    {"anonymizesubject", EndsOn::Settings},
    {"openlog", EndsOn::SamePage},
    {"browselog", EndsOn::SamePage},
    {"browsemessagefolder", EndsOn::SamePage},
    {"addaccount", EndsOn::Accounts},
    {"editaccount", EndsOn::Accounts},
    {"deleteaccount", EndsOn::Accounts},
    {"addconnect", EndsOn::SamePage},
    {"importconnect", EndsOn::Connections},
    {"editconnect", EndsOn::ConnectionEditor},
    {"copyconnect", EndsOn::Connections},
    {"exportconnect", EndsOn::SamePage},
    {"deleteconnect", EndsOn::Connections},
    {"enableconnect", EndsOn::Connections},
    {"disableconnect", EndsOn::Connections},
    {"runconnect", EndsOn::SamePage},
    {"reportconnect", EndsOn::MessageLog},
    {"runallconnect", EndsOn::SamePage},
    {"timerconnect", EndsOn::SamePage},
    {"hideconhelp", EndsOn::Connections},
    {"coninfoopenmanual", EndsOn::SamePage},
    {"closeeditcon", EndsOn::Connections},
    {"copyeditcon", EndsOn::Connections},
    {"deleteeditcon", EndsOn::Connections},
    {"exporteditcon", EndsOn::SamePage},
    {"reporteditcon", EndsOn::MessageLog},
    {"enableeditcon", EndsOn::ConnectionEditor},
    {"disableeditcon", EndsOn::ConnectionEditor},
    {"editconname", EndsOn::ConnectionEditor},
    {"editconsilent", EndsOn::SamePage},
    {"editconaccount", EndsOn::ConnectionEditor},
    {"editconimapsource", EndsOn::ConnectionEditor},
    {"editconoldmsg", EndsOn::ConnectionEditor},
    {"editconsaveeml", EndsOn::ConnectionEditor},
    {"editconresetmsg", EndsOn::ConnectionEditor},
    {"editconodbc", EndsOn::ConnectionEditor},
    {"editconresettable", EndsOn::ConnectionEditor},
    {"editcontable", EndsOn::ConnectionEditor},
    {"editconfield", EndsOn::SamePage},
    {"editconrunwiz", EndsOn::ConnectionEditor},
    {"emlreload", EndsOn::MessageLog},
    {"emlresetmsg", EndsOn::MessageLog},
    {"emlfilter", EndsOn::MessageLog},
    {"emlreset", EndsOn::MessageLog},
    {"emllasthour", EndsOn::MessageLog},
    {"emltoday", EndsOn::MessageLog},
    {"emllast7", EndsOn::MessageLog},
    {"emlthismonth", EndsOn::MessageLog},
    {"emllast31", EndsOn::MessageLog},
    // No journal row has the connection's id: nothing to open.
    {"emlopen", EndsOn::SamePage},
    {"emlsource", EndsOn::SamePage},
    {"emllocate", EndsOn::SamePage},
};

INSTANTIATE_TEST_SUITE_P(Commands, PageCommandEnds, ::testing::ValuesIn(kCommandRows), ParamNameOfField());

TEST(PageCommandRows, NameEveryCommandOnceInItsOrder)
{
    QStringList names;
    for (const CommandRow& row : kCommandRows)
        names << QString::fromLatin1(row.name);
    EXPECT_EQ(names, CommandNames());
}

const QString kRefusal = QStringLiteral("refused by the test");

// The field editor's commands on the editor page: the columns refreshed first, then the editor on the
// stored map and sample, with the column of the link's field shown alone.
class FieldEditorCommands : public PageCommandDispatcherTest
{
protected:
    void SetUp() override
    {
        PageCommandDispatcherTest::SetUp();
        m_connection = AddConnection("c").valueOr(-1);
        const int account = InsertAccount(NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993})
                                .valueOr(-1);
        ASSERT_TRUE(SetConnectionAccount(m_connection, account, "*").ok());
        FieldMap map;
        for (const char* name : {"Order", "Name", "Total"})
            map.AppendColumn(FieldColumn{1, 50, 0, 12, 0, name});
        ASSERT_TRUE(SetConnectionFields(m_connection, map.Save()).ok());
        ASSERT_TRUE(SetConnectionSampleMessage(m_connection, "<!-- START -->\nOrder:&nbsp;1\n<!-- END -->").ok());
        m_window.currentConnection = m_connection;
    }

    int m_connection = -1;
};

TEST_F(FieldEditorCommands, FieldLinkShowsThatColumnAloneAfterTheRefresh)
{
    click("editconfield?1");
    ASSERT_EQ(m_window.fieldEditors.size(), 1);
    const FieldEditorInput& input = m_window.fieldEditors[0];
    EXPECT_EQ(input.connectionId, m_connection);
    EXPECT_EQ(input.focusColumn, "Name");
    EXPECT_EQ(input.map.fieldCount(), 3);
    EXPECT_EQ(input.samplePage, "<!-- START -->\nOrder:&nbsp;1\n<!-- END -->");
    EXPECT_EQ(m_window.targetSteps, QStringList({text(1323)}));
    EXPECT_EQ(m_window.pages, QList<PageRef>({PageRef::connectionEditor(m_connection)}));

    click("editconrunwiz");
    ASSERT_EQ(m_window.fieldEditors.size(), 2);
    EXPECT_EQ(m_window.fieldEditors[1].focusColumn, QString());
    EXPECT_EQ(m_window.targetSteps.size(), 2);
}

TEST_F(FieldEditorCommands, AFieldOutOfRangeDoesNothing)
{
    for (const char* link : {"editconfield?3", "editconfield?-1", "editconfield?99"})
        click(link);
    EXPECT_TRUE(m_window.fieldEditors.isEmpty());
    EXPECT_TRUE(m_window.targetSteps.isEmpty());
    EXPECT_TRUE(m_window.pages.isEmpty());
}

TEST_F(FieldEditorCommands, WithoutAnAccountTheEditorDoesNotOpenAndSaysWhy)
{
    ASSERT_TRUE(SetConnectionAccount(m_connection, -1, "*").ok());
    click("editconrunwiz");
    const int gone = InsertAccount(NewAccount{"bert@example.org", "imap.example.org", ServerType::ImapSsl, 993}).valueOr(-1);
    ASSERT_TRUE(SetConnectionAccount(m_connection, gone, "*").ok());
    ASSERT_TRUE(DeleteAccount(gone));
    click("editconfield?0");
    EXPECT_TRUE(m_window.fieldEditors.isEmpty());
    EXPECT_EQ(m_window.messages, QStringList(2, text(1380) + "|" + text(305)));
}

TEST_F(FieldEditorCommands, OkStoresMapAndSampleAndAFailedWriteComesBack)
{
    m_window.fieldEditorOk = [](const FieldEditorInput& input) {
        FieldEditorModel model(input.map, input.samplePage);
        model.applyRule(0, {FieldMode::Text, " Order: ", "", "", ""});
        model.setSamplePage("new sample");
        return model.save(input.connectionId).ok();
    };
    click("editconrunwiz");
    FieldMap stored;
    stored.Load(GetConnectionFields(m_connection));
    EXPECT_EQ(stored.m_fields.at(0).rule.startMarker, "Order:");
    CTAVROLIN_CONNECTS row(configDatabase());
    ASSERT_TRUE(row.ReadById(m_connection));
    EXPECT_EQ(LoadTextFromBinary(row.m_SAMPLEMESSAGE), "new sample");

    ASSERT_TRUE(SqlProbe::refuseUpdates(configDatabase().connectString(), "TAVROLIN_CONNECTS", kRefusal).ok());
    FieldEditorModel model(stored, "other sample");
    const Status saved = model.save(m_connection);
    EXPECT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().contains(kRefusal)) << qPrintable(saved.error());
}

struct Write
{
    const char* name;
    const char* table;  // the table whose updates are refused
    std::function<Status(int connection, int account)> call;
};

// Every setter a page command uses, and those the pages still to come will use: a refusal reaches the
// window as a message with the database's own words.
class PageContextWrites : public PageCommandDispatcherTest, public ::testing::WithParamInterface<Write>
{
protected:
    void SetUp() override
    {
        PageCommandDispatcherTest::SetUp();
        for (int i = 0; i < 2; ++i) {
            m_connections[i] = AddConnection("c").valueOr(-1);
            m_accounts[i] = InsertAccount(NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993})
                                .valueOr(-1);
            ASSERT_GT(m_connections[i], 0);
            ASSERT_GT(m_accounts[i], 0);
        }
    }

    // Two alike, since a write that changes nothing writes nothing.
    int m_connections[2] = {-1, -1};
    int m_accounts[2] = {-1, -1};
};

TEST_P(PageContextWrites, ARefusedWriteIsShownWithTheDatabasesWords)
{
    const Write& write = GetParam();
    FakePageContext window;
    EXPECT_TRUE(window.Succeeded(write.call(m_connections[0], m_accounts[0])));
    EXPECT_TRUE(window.messages.isEmpty());

    ASSERT_TRUE(SqlProbe::refuseUpdates(configDatabase().connectString(), write.table, kRefusal).ok());
    EXPECT_FALSE(window.Succeeded(write.call(m_connections[1], m_accounts[1])));
    ASSERT_EQ(window.messages.size(), 1);
    const QString& message = window.messages.first();
    EXPECT_TRUE(message.startsWith(text(1317) + "\n")) << qPrintable(message);
    EXPECT_TRUE(message.contains(kRefusal)) << qPrintable(message);
    EXPECT_TRUE(message.endsWith("|" + text(1300))) << qPrintable(message);
}

const char* const kConnects = "TAVROLIN_CONNECTS";

const Write kWrites[] = {
    {"SetConnectionName", kConnects, [](int id, int) { return SetConnectionName(id, "renamed"); }},
    {"SetConnectionImapFolder", kConnects, [](int id, int) { return SetConnectionImapFolder(id, "Archive"); }},
    {"SetConnectionOldMessages", kConnects, [](int id, int) { return SetConnectionOldMessages(id, 2, "Done"); }},
    {"SetConnectionOdbc", kConnects,
     [](int id, int) { return SetConnectionOdbc(id, "DRIVER={SQLite3};Database=/tmp/x.db"); }},
    {"SetConnectionFields", kConnects, [](int id, int) { return SetConnectionFields(id, "<TAVROLIN_NOF>0</TAVROLIN_NOF>"); }},
    {"SetConnectionSampleMessage", kConnects, [](int id, int) { return SetConnectionSampleMessage(id, "Subject: x"); }},
    {"SetConnectionTable", kConnects, [](int id, int) { return SetConnectionTable(id, "orders"); }},
    {"SetConnectionAccount", kConnects,
     [](int id, int account) { return SetConnectionAccount(id, account, "<SENDER>x</SENDER>"); }},
    {"SetConnectionEnabled", kConnects, [](int id, int) { return SetConnectionEnabled(id, false); }},
    {"ToggleConnectionSaveEml", kConnects, [](int id, int) { return ToggleConnectionSaveEml(id); }},
    {"SaveAccountSettings", "TAVROLIN_ACCOUNTS",
     [](int, int account) {
         AccountSettings settings;
         settings.email = "anna@example.org";
         settings.server = "mail.example.org";
         settings.user = "anna";
         settings.password = "pw";
         return SaveAccountSettings(account, settings);
     }},
};

INSTANTIATE_TEST_SUITE_P(Setters, PageContextWrites, ::testing::ValuesIn(kWrites), ParamNameOfField());

}  // namespace
