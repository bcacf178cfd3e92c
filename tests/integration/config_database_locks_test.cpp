// The process keeps SQLite's locks on its configuration database through everything it does besides
// SQLite: runs that delete or move (and sync before they do), export, import, a data-folder change.
// Without them another process (a scheduled import) takes the database for unused, checkpoints it and
// removes the -wal and -shm files that this one still writes into.

#include "app/AppSettings.h"
#include "app/ComputerName.h"
#include "base/LanguageTexts.h"
#include "engine/RunControl.h"
#include "mail/GMimeInit.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionExport.h"
#include "in_process_run.h"
#include "support/CoreApplication.h"
#include "support/DovecotServer.h"
#include "support/FileLocks.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "startup/LoadSettings.h"
#include "tools/ConfigSeed.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A CRLF message whose number appears in the subject, in a Message-ID unique to that number, and
// in the "Order number:" line the connection's field reads.
QByteArray orderMessage(int number)
{
    return "From: Shop <shop@webshop.example>\r\nTo: orders@demo.example\r\nSubject: Order " + QByteArray::number(number)
           + "\r\nMessage-ID: <locks-" + QByteArray::number(number) + "@webshop.example>\r\n\r\nOrder number: "
           + QByteArray::number(number) + "\r\n";
}

// Declared ahead, because LockCase's function type names the fixture before it is defined.
class ConfigDatabaseLocks;

struct LockCase
{
    const char* name;
    // Does its work and gives the configuration database file it leaves open.
    std::function<QString(ConfigDatabaseLocks&)> act;
};

class ConfigDatabaseLocks : public ::testing::TestWithParam<LockCase>
{
public:
    static void SetUpTestSuite() { s_mail = StartSuiteDovecot(); }
    static void TearDownTestSuite() { s_mail.reset(); }

    // Needs the suite's Dovecot. SetUpInProcessRun prepares the temporary home and fills m_target
    // with the target's connect string.
    void SetUp() override
    {
        ASSERT_TRUE(s_mail);
        ASSERT_TRUE(SetUpInProcessRun(m_home, m_target));
    }

    void TearDown() override { TearDownInProcessRun(); }

    // Derived from the current settings each time, so after a data-folder change it names the new
    // file.
    QString databaseFile() const { return ConfigDatabasePath(appSettings().values().m_strDataFolder); }

    // A connection of a new mailbox with three orders; its id.
    int addConnection(int serverType, int oldMessages)
    {
        // s_users counts across every test of the suite, so each connection gets a new mailbox on
        // the shared Dovecot. User 2 gets orders 21 to 23, apart from every other user's.
        const QString user = QStringLiteral("locks%1").arg(++s_users);
        EXPECT_TRUE(s_mail->addUser(user, "pw").ok());
        QList<QByteArray> messages;
        for (int n = 1; n <= 3; ++n)
            messages << orderMessage(s_users * 10 + n);
        EXPECT_TRUE(s_mail->addMessages(user, "INBOX", messages).ok());
        // Type 3 reads through POP3, any other type through IMAP; the cases use 0 and 3.
        const quint16 port = serverType == 3 ? s_mail->pop3Port() : s_mail->imapPort();
        ConfigSeed::Account account{user + "@demo.example", serverType, s_mail->host(), port, user, "pw", 100, 0};
        ConfigSeed::Connection connection;
        connection.name = user;
        // If the account cannot be added, the connection gets -1 as its account id, and
        // AddConnection's result shows the failure.
        connection.accountId = ConfigSeed::AddAccount(configDatabase(), account).valueOr(-1);
        connection.odbc = m_target;
        connection.table = "orders";
        // The cases name 1 as deleting and 2 as moving the read messages; Archive is the folder
        // used for moving.
        connection.oldMessages = oldMessages;
        connection.oldFolder = "Archive";
        connection.fields = {{"order_number", 1000, "Order number:", {}}};
        const Result<int> id = ConfigSeed::AddConnection(configDatabase(), connection);
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return id.valueOr(-1);
    }

    QString run(int serverType, int oldMessages)
    {
        const int id = addConnection(serverType, oldMessages);
        // WaitForRunEnd makes the lock check follow the whole run, including its deleting or
        // moving step.
        RunControl runs(appSettings());
        runs.StartRun(id);
        runs.WaitForRunEnd();
        EXPECT_FALSE(runs.connectionFailed()) << appSettings().activityLog().listLines().join('\n').toStdString();
        // All three orders of the new mailbox must have reached the target, so the run did its
        // work before the locks are checked.
        EXPECT_EQ(SqlProbe::scalar(m_target, "SELECT COUNT(*) FROM orders"), 3);
        return databaseFile();
    }

    QString exportFile()
    {
        const QString path = m_home.path() + "/orders.qvex.db";
        // The connection exported here is a new IMAP one that keeps its messages.
        const Status exported = ExportConnection(appSettings(), addConnection(0, 0), path);
        EXPECT_TRUE(exported.ok()) << exported.error().toStdString();
        return path;
    }

    QString exportAndImport()
    {
        // Imports the file just exported, so this case covers both export and import.
        const Result<int> imported = ImportConnection(appSettings(), exportFile());
        EXPECT_TRUE(imported.ok()) << imported.error().toStdString();
        return databaseFile();
    }

    QString changeDataFolder()
    {
        // A folder with a blank and a trailing slash; the expected file name is joined straight
        // onto it.
        const QString folder = m_home.path() + "/other data/";
        EXPECT_TRUE(QDir().mkpath(folder));  // a chooser gives a folder that exists
        EXPECT_TRUE(ChangeConfigDataFolder(appSettings(), folder, GetComputerNameString()));
        // After the change, the settings name the database in the new folder, and that file is the
        // one checked.
        EXPECT_EQ(databaseFile(), folder + "tavrolin.db");
        return databaseFile();
    }

    // Shared by every test of the suite; s_users keeps their mailbox names apart.
    static std::unique_ptr<DovecotServer> s_mail;
    static int s_users;
    TempHome m_home;
    QString m_target;
};

std::unique_ptr<DovecotServer> ConfigDatabaseLocks::s_mail;
int ConfigDatabaseLocks::s_users = 0;

}  // namespace

TEST_P(ConfigDatabaseLocks, AreKeptAfterTheAction)
{
    // The locks must be held before the action, so a failure after it can only come from the
    // action.
    ASSERT_TRUE(HoldsSqliteLocks(databaseFile()));
    // The action gives back the database file it leaves open; after a data-folder change that is
    // the new one.
    const QString database = GetParam().act(*this);
    EXPECT_TRUE(HoldsSqliteLocks(database)) << database.toStdString();
}

// Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigDatabaseLocks,
    ::testing::Values(LockCase{"ImapDeleteRun", [](ConfigDatabaseLocks& t) { return t.run(0, 1); }},
                      LockCase{"ImapMoveRun", [](ConfigDatabaseLocks& t) { return t.run(0, 2); }},
                      LockCase{"Pop3DeleteRun", [](ConfigDatabaseLocks& t) { return t.run(3, 1); }},
                      LockCase{"Pop3MoveRun", [](ConfigDatabaseLocks& t) { return t.run(3, 2); }},
                      LockCase{"Export",
                               [](ConfigDatabaseLocks& t) {
                                   // Exporting does not move the database, so the file to check is
                                   // the current one.
                                   t.exportFile();
                                   return t.databaseFile();
                               }},
                      LockCase{"Import", [](ConfigDatabaseLocks& t) { return t.exportAndImport(); }},
                      LockCase{"DataFolderChange", [](ConfigDatabaseLocks& t) { return t.changeDataFolder(); }}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });
