/*
 * These tests drive the configuration-database bootstrap through ConfigDbFixture and expect the
 * database to be bootstrapped in a temporary data folder before each test body runs. SetUp swaps
 * the message-box presenter for captureBox so that any box shown lands in g_boxes, and most tests
 * end by checking that none appeared. The helpers read a table's column list through a query that
 * returns no rows, and they add or count TAVROLIN_ACCOUNTS rows through the record set. The cases
 * cover the file's permissions and connection string, the three table layouts, reopening, failures
 * of the driver or the file, moving the data folder, and building paths and connection strings.
 */
#include "store/support/ConfigDbFixture.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConfigSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// One presented message box, exactly as captureBox received it.
struct ShownBox
{
    QString text;
    QString caption;
    MessageIcon icon;
};
// Holds the boxes shown since SetUp cleared it, so a code path that reports through a box shows up
// in the test's assertions.
std::vector<ShownBox> g_boxes;

// Matches the presenter signature passed to setMessageBoxPresenter and only records its arguments.
void captureBox(const QString& text, const QString& caption, MessageIcon icon)
{
    g_boxes.push_back({text, caption, icon});
}

class ConfigDatabaseTest : public ConfigDbFixture
{
protected:
    // The fixture's own SetUp runs first, so boxes raised while it bootstraps the database are
    // cleared before the test body starts.
    void SetUp() override
    {
        ConfigDbFixture::SetUp();
        g_boxes.clear();
        setMessageBoxPresenter(&captureBox);
        // Gives slots 66, 67, 69 and 70 the texts "#66", "#67", "#69" and "#70", so a box built
        // from one of them can be recognised in g_boxes.
        for (int slot : {66, 67, 69, 70})
            languageTexts().setText(slot, QStringLiteral("#%1").arg(slot));
    }
    void TearDown() override
    {
        // Removes captureBox before the fixture's teardown runs, which is the reverse of the order
        // used in SetUp.
        setMessageBoxPresenter(nullptr);
        ConfigDbFixture::TearDown();
    }

    // The column names of a table as the driver reports them.
    QStringList columnsOf(const QString& table)
    {
        // The lock is held for the statement's lifetime. "WHERE 0 = 1" returns no rows, so only
        // the driver's column metadata is read. On failure the EXPECTs record the error and
        // valueOr({}) yields an empty list.
        auto lock = configDatabase().lock();
        OdbcStatement st(configDatabase().connection());
        EXPECT_TRUE(st.execute("SELECT * FROM " + table + " WHERE 0 = 1").ok());
        QStringList names;
        const Result<std::vector<OdbcColumn>> columns = st.columns();
        EXPECT_TRUE(columns.ok());
        for (const OdbcColumn& c : columns.valueOr({}))
            names << c.name;
        return names;
    }

    // Inserts a row with only EMAIL set and returns the ID the record set holds after Update,
    // which is the key the tests compare for ordering.
    int addAccount(const QString& email)
    {
        CTAVROLIN_ACCOUNTS rs(configDatabase());
        EXPECT_TRUE(rs.Open().ok());
        EXPECT_TRUE(rs.AddNew().ok());
        rs.m_EMAIL = email;
        EXPECT_TRUE(rs.Update().ok());
        return rs.m_ID;
    }

    // Returns -1 when Open fails, so an unopened database is not mistaken for an empty table.
    int countAccounts()
    {
        CTAVROLIN_ACCOUNTS rs(configDatabase());
        return rs.Open().ok() ? rs.GetRecordCount() : -1;
    }
};

// These are the expected column lists in driver order. Their lengths, 10+40=50, 12+40=52 and 18,
// are the counts checked in the first test.
const char* const kAccountColumns =
    "ID,TYPE,EMAIL,MODE,SERVERTYPE,SERVER,PORT,USER,PASS,MAXMSG,"
    "TEXT0,TEXT1,TEXT2,TEXT3,TEXT4,TEXT5,TEXT6,TEXT7,TEXT8,TEXT9,INT0,INT1,INT2,INT3,INT4,INT5,INT6,INT7,INT8,INT9,"
    "MEMO0,MEMO1,MEMO2,MEMO3,MEMO4,MEMO5,MEMO6,MEMO7,MEMO8,MEMO9,DATE0,DATE1,DATE2,DATE3,DATE4,DATE5,DATE6,DATE7,DATE8,DATE9";
const char* const kConnectColumns =
    "ID,MODE,NAME,ENABLED,ACCOUNTID,FILTER,ODBC,TABLE,FIELDS,SAMPLEMESSAGE,OLDMSG,OLDFOLDER,"
    "TEXT0,TEXT1,TEXT2,TEXT3,TEXT4,TEXT5,TEXT6,TEXT7,TEXT8,TEXT9,INT0,INT1,INT2,INT3,INT4,INT5,INT6,INT7,INT8,INT9,"
    "MEMO0,MEMO1,MEMO2,MEMO3,MEMO4,MEMO5,MEMO6,MEMO7,MEMO8,MEMO9,DATE0,DATE1,DATE2,DATE3,DATE4,DATE5,DATE6,DATE7,DATE8,DATE9";
const char* const kJournalColumns =
    "ID,CONID,ACCID,RECORDS,RECEIVED,FROM,TO,SUBJECT,FILE,MUID,MSGID,TEXT0,TEXT1,TEXT2,INT0,INT1,INT2,MEMO0";

TEST_F(ConfigDatabaseTest, AnEmptyDataFolderGetsThePrivateFileAndTheThreeTables)
{
    const QString file = dataFolder() + "tavrolin.db";
    ASSERT_TRUE(QFile::exists(file));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The 0777 mask keeps only the permission bits, and 0600 means the owner can read and write
    // while group and others have no access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(appSettings().values().m_strAccessDriver, "SQLite3");
    EXPECT_EQ(appSettings().values().m_strConfigConnect, "DRIVER={SQLite3};JournalMode=WAL;Database=" + file);

    const QStringList accounts = columnsOf("TAVROLIN_ACCOUNTS");
    const QStringList connects = columnsOf("TAVROLIN_CONNECTS");
    const QStringList journal = columnsOf("TAVROLIN_EML");
    EXPECT_EQ(accounts.size(), 50);
    EXPECT_EQ(connects.size(), 52);
    EXPECT_EQ(journal.size(), 18);
    EXPECT_EQ(accounts.join(",").toStdString(), kAccountColumns);
    EXPECT_EQ(connects.join(",").toStdString(), kConnectColumns);
    EXPECT_EQ(journal.join(",").toStdString(), kJournalColumns);
    // The export table is expected to share the TAVROLIN_CONNECTS column list exactly.
    EXPECT_EQ(ConfigTableColumnNames(kExportTable).join(",").toStdString(), kConnectColumns);
    EXPECT_TRUE(g_boxes.empty());

    auto lock = configDatabase().lock();
    OdbcStatement mode(configDatabase().connection());
    ASSERT_TRUE(mode.execute("PRAGMA journal_mode").ok());
    ASSERT_TRUE(mode.fetch().valueOr(false));
    EXPECT_EQ(mode.text(1).value().toLower(), "wal");
    // The reserved name is matched after trimming blanks, and a longer name with a suffix is not
    // reserved.
    EXPECT_TRUE(IsReservedRowName(" NEW_DRAVIK_TAVROLIN_NEW "));
    EXPECT_FALSE(IsReservedRowName("NEW_DRAVIK_TAVROLIN_NEW2"));
}

TEST_F(ConfigDatabaseTest, ReopeningKeepsEveryRowAndIdsAreNotReused)
{
    const int first = addAccount("a@example.com");
    const int second = addAccount("b@example.com");
    EXPECT_GT(second, first);
    {
        CTAVROLIN_ACCOUNTS rs(configDatabase());
        rs.m_filter = RecordFilter::byId(second);
        ASSERT_TRUE(rs.Open().ok());
        // Deletes the higher ID so the test can check that it is not handed out again after a
        // restart.
        ASSERT_TRUE(rs.Delete().ok());
    }
    configDatabase().close();
    // A second start on the same folder.
    ASSERT_EQ(BootstrapConfigDatabase(appSettings()), ConfigBootstrap::Opened);
    EXPECT_EQ(countAccounts(), 1);
    // For example, with IDs 1 and 2 and row 2 deleted, the next insert after reopening must get 3,
    // not 2.
    EXPECT_GT(addAccount("c@example.com"), second);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ConfigDatabaseTest, OpenIfClosedReopensAfterClose)
{
    configDatabase().close();
    EXPECT_FALSE(configDatabase().isOpen());
    // Reopens a closed database, and a second call on an open one still reports true.
    EXPECT_TRUE(OpenConfigDatabase());
    EXPECT_TRUE(configDatabase().isOpen());
    EXPECT_TRUE(OpenConfigDatabase());
}

// The driver manager reads its driver list location once per process, so this runs in a fresh one.
TEST(ConfigDatabaseStart, AMissingDriverIsReportedAndNothingOpens)
{
    // The threadsafe style re-runs the test binary for the death test, so the child inherits the
    // ODBCSYSINI and ODBCINSTINI set below and reads an empty driver list.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempHome home;
    const QString sysIni = home.path() + "/odbc-empty";
    ASSERT_TRUE(QDir().mkpath(sysIni));
    QFile(sysIni + "/odbcinst.ini").open(QIODevice::WriteOnly);
    qputenv("ODBCSYSINI", sysIni.toLocal8Bit());
    qputenv("ODBCINSTINI", "odbcinst.ini");
    // The child exits with 66 only when the bootstrap reports NoDriver and the database stays
    // closed, and with 1 otherwise. It removes the folder itself because std::exit skips the
    // destructors of local objects.
    EXPECT_EXIT(
        {
            appSettings().reset();
            appSettings().change([&](SettingsValues& v) { v.m_strDataFolder = home.dataHome() + "/"; });
            const ConfigBootstrap result = BootstrapConfigDatabase(appSettings());
            const int code = result == ConfigBootstrap::NoDriver && !configDatabase().isOpen() ? 66 : 1;
            home.removeFolder();
            std::exit(code);
        },
        ::testing::ExitedWithCode(66), "");
    // Restores the environment so that later tests in this process see the normal driver list.
    qunsetenv("ODBCSYSINI");
    qunsetenv("ODBCINSTINI");
}

TEST_F(ConfigDatabaseTest, AnUnopenableDatabaseIsReportedAndRecordOperationsFail)
{
    configDatabase().close();
    appSettings().change([&](SettingsValues& v) { v.m_strDataFolder = m_home.path() + "/no/such/folder/"; });
    // A data folder that does not exist yields NotOpened, and no box is shown.
    EXPECT_EQ(BootstrapConfigDatabase(appSettings()), ConfigBootstrap::NotOpened);
    EXPECT_FALSE(configDatabase().isOpen());
    EXPECT_TRUE(g_boxes.empty());
    // Record operations fail one by one.
    EXPECT_FALSE(OpenConfigDatabase());
    CTAVROLIN_ACCOUNTS rs(configDatabase());
    // With no database, each record operation fails separately and leaves the record set closed.
    EXPECT_FALSE(rs.Open().ok());
    EXPECT_FALSE(rs.IsOpen());
}

TEST_F(ConfigDatabaseTest, DataFolderChangeMovesOrRollsBack)
{
    addAccount("old@example.com");
    const QString oldConnect = appSettings().values().m_strConfigConnect;

    const QString bad = m_home.path() + "/missing/";
    // The missing folder is refused, and the data folder and connect string keep their previous
    // values.
    EXPECT_FALSE(ChangeConfigDataFolder(appSettings(), bad, "HOST"));
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(appSettings().values().m_strDataFolder, dataFolder());
    EXPECT_EQ(appSettings().values().m_strConfigConnect, oldConnect);
    EXPECT_TRUE(OpenConfigDatabase());  // the next record operation reopens the previous database
    EXPECT_EQ(countAccounts(), 1);

    // A folder whose name cannot be written plainly into the connection string.
    // Given without its trailing separator: the log and .eml folders move with it in the same step.
    const QString good = m_home.path() + "/new;{data}/";
    ASSERT_TRUE(QDir().mkpath(good));
    // chopped(1) drops the trailing '/', and the stored data folder is expected to get it back.
    EXPECT_TRUE(ChangeConfigDataFolder(appSettings(), good.chopped(1), "HOST"));
    const SettingsValues moved = appSettings().values();
    EXPECT_EQ(moved.m_strDataFolder, good);
    EXPECT_EQ(moved.m_strLogFolder, good + "logs/HOST/");
    EXPECT_EQ(moved.m_strEmlFolder, good + "eml/");
    EXPECT_TRUE(QFileInfo(good + "logs/HOST").isDir());
    EXPECT_TRUE(QFileInfo(good + "eml/HOST").isDir());
    EXPECT_TRUE(QFile::exists(good + "tavrolin.db"));
    // The new folder starts with a fresh, empty database, so the account added to the old one is
    // not carried over.
    EXPECT_EQ(countAccounts(), 0);
    addAccount("new@example.com");
    EXPECT_EQ(countAccounts(), 1);
}

TEST_F(ConfigDatabaseTest, AnExistingTableIsUsedUnchanged)
{
    const QString folder = m_home.path() + "/older/";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        OdbcConnection older;
        ASSERT_TRUE(older.open(ConfigConnectString("SQLite3", folder + "tavrolin.db")).ok());
        // Creates a two-column TAVROLIN_ACCOUNTS before the switch. The bootstrap must keep it as
        // it is and create only the missing tables in full.
        ASSERT_TRUE(older.execute("CREATE TABLE TAVROLIN_ACCOUNTS (ID INTEGER PRIMARY KEY, EMAIL VARCHAR(255))").ok());
    }
    EXPECT_TRUE(ChangeConfigDataFolder(appSettings(), folder, "HOST"));
    EXPECT_EQ(columnsOf("TAVROLIN_ACCOUNTS"), QStringList({"ID", "EMAIL"}));
    EXPECT_EQ(columnsOf("TAVROLIN_CONNECTS").size(), 52);
    EXPECT_EQ(columnsOf("TAVROLIN_EML").size(), 18);
}

TEST(ConfigDatabasePaths, JoinAndConnectString)
{
    EXPECT_EQ(ConfigDatabasePath("/d/"), "/d/tavrolin.db");
    // The separator is added only when the folder lacks one.
    EXPECT_EQ(ConfigDatabasePath("/d"), "/d/tavrolin.db");
    EXPECT_EQ(ConfigConnectString("SQLite3", "/a b/t.db"), "DRIVER={SQLite3};JournalMode=WAL;Database=/a b/t.db");
    // A ';' becomes %3B and a '}' becomes %7D, and the path switches to a file: URI. Plain blanks
    // are left as they are.
    EXPECT_EQ(ConfigConnectString("SQLite3", "/a;b}/t.db"),
              "DRIVER={SQLite3};JournalMode=WAL;Database=file:/a%3Bb%7D/t.db");
    // Non-ASCII goes as UTF-8 escapes, which the driver reads whatever the process's locale.
    EXPECT_EQ(ConfigConnectString("SQLite3", QString::fromUtf8("/J\xC3\xB6rg/t.db")),
              "DRIVER={SQLite3};JournalMode=WAL;Database=file:/J%C3%B6rg/t.db");
}

}  // namespace
