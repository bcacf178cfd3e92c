/*
 * Runs the import journal against a real SQLite configuration database reached through ODBC.
 * Saving a fetched message writes a journal row and an .eml copy, and counting an import makes
 * later look-ups answer Imported; an uncounted row with the same identity is reused by the next
 * save. The JournalSqlite fixture points the settings at a temporary home, creates the database
 * and its tables, and keeps one connection record and one account record that every save reuses.
 * The save helper follows a run's order: look up, save and log, then write, so a failure at any
 * step returns id 0. Other tests break the journal mid-run through a second connection, and
 * JournalLookUp seeds a fixed table so that batched look-ups can be compared with single ones.
 */
#include "app/AppSettings.h"
#include "app/ComputerName.h"
#include "db/OdbcConnection.h"
#include "engine/Journal.h"
#include "engine/JournalCounter.h"
#include "mail/GMimeInit.h"
#include "mail/MailMessage.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/CTAVROLIN_EML.h"
#include "store/ConfigDatabase.h"
#include "store/MessageTextHelpers.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One journal row as the tests read it back: its id, its import count and the text columns it
// stores.
struct Row
{
    int id;
    // The RECORDS column: how many times the row was counted. A value of 0 means the message was
    // saved but not counted as imported.
    int records;
    QString from, to, subject, file, muid, msgid;
};

// Journal tests against the configuration database in a temporary folder, through the SQLite3 ODBC
// driver, on the process-wide connection as the runs use it.
class JournalSqlite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitMailLibrary(); }

    void SetUp() override
    {
        // Settings start from their defaults, so a change made by an earlier test cannot carry
        // over.
        appSettings().reset();
        m_home = std::make_unique<TempHome>();
        // The data, eml and log folders all sit under the temporary home. The trailing slash lets
        // paths be joined by plain concatenation.
        const QString data = m_home->dataHome() + "/";
        appSettings().change([&](SettingsValues& v) { v.m_strDataFolder = data; });
        appSettings().change([&](SettingsValues& v) { v.m_strEmlFolder = data + "eml/"; });
        appSettings().change([&](SettingsValues& v) { v.m_strLogFolder = data + "log/"; });
        // Only the log folder is made here. The eml folder is left for the saves to create.
        QDir().mkpath(appSettings().values().m_strLogFolder);
        m_dbPath = ConfigDatabasePath(data);
        ASSERT_TRUE(CreateConfigDatabaseFile(m_dbPath));
        // The database is closed after it is created, so the next open goes through the connect
        // string set below.
        configDatabase().close();
        // A short lock time-out keeps the locked-journal case quick.
        m_connect = ConfigConnectString(QStringLiteral("SQLite3"), m_dbPath) + ";Timeout=200";
        configDatabase().setConnectString(m_connect);
        ASSERT_TRUE(configDatabase().open()) << configDatabase().lastOpenError().toStdString();
        ASSERT_TRUE(configDatabase().createTables().ok());

        // The connection record starts with id 7. save() overwrites m_ID on every call, which lets
        // the tests use 7 and 8 as two separate connections.
        m_connection = std::make_unique<CTAVROLIN_CONNECTS>(configDatabase());
        m_connection->m_ID = 7;
        m_connection->m_INT[0] = 0;  // keep copies
        m_account = std::make_unique<CTAVROLIN_ACCOUNTS>(configDatabase());
        m_account->m_ID = 3;
    }

    // The records are released before the database closes, because they were built on it. The
    // temporary home goes last, after the database file is closed.
    void TearDown() override
    {
        m_connection.reset();
        m_account.reset();
        configDatabase().close();
        appSettings().reset();
        m_home.reset();
    }

    // Parses raw bytes into a message. A parse failure is recorded as a test failure, and an empty
    // message is returned so that the save still runs and reports its own result.
    static MailMessage message(const QByteArray& raw)
    {
        Result<MailMessage> parsed = MailMessage::fromBytes(raw);
        EXPECT_TRUE(parsed.ok());
        return parsed.ok() ? parsed.value() : MailMessage();
    }

    // The new row's id, or 0 when the save failed.
    int save(int connectionId, const QString& muid, const QString& msgid, QString* emlPath = nullptr,
             const QByteArray& raw = kRaw)
    {
        // The shared connection record takes the given id. It keeps that id until the next save
        // sets it again.
        m_connection->m_ID = connectionId;
        // The earlier match is looked up before saving, as a run does. This lets SaveMessageAndLog
        // reuse an uncounted row with the same identity instead of adding one.
        const JournalMatch earlier = LookUpMessage(connectionId, appSettings(), muid, msgid);
        // The From, Subject and To texts passed here are what the row stores; the masking test
        // compares against them.
        Result<SavedMessage> saved =
            SaveMessageAndLog(appSettings(), message(raw), *m_connection, *m_account,
                              QStringLiteral("\"Anna Berg\" <anna@example.org>"), QStringLiteral("Invoice 2024-117"),
                              QStringLiteral("Orders <orders@example.com>"), 0, muid, msgid, earlier);
        // If the save succeeds but the write fails, the result still becomes a failure, so the
        // helper returns 0 for a failure at either step.
        if (saved && !WriteSavedMessages(appSettings(), {&saved.value()}).ok())
            saved = Result<SavedMessage>::failure(QStringLiteral("not written"));
        // The path is cleared on failure, so a stale value left in the caller's string cannot pass
        // for a copy.
        if (emlPath)
            *emlPath = saved.ok() ? saved->emlPath : QString();
        return saved.ok() ? saved->rowId : 0;
    }

    // Reads every journal row of one connection in id order, oldest first, while holding the
    // database lock. If the open fails, the list comes back empty, the same as no rows.
    static std::vector<Row> rows(int connectionId)
    {
        std::vector<Row> result;
        const auto guard = configDatabase().lock();
        CTAVROLIN_EML set(configDatabase());
        set.m_filter.equal(QStringLiteral("CONID"), SqlValue(connectionId));
        set.m_sort.then(QStringLiteral("ID"));
        if (!set.Open())
            return result;
        while (!set.IsEOF()) {
            result.push_back({set.m_ID, set.m_RECORDS, set.m_FROM, set.m_TO, set.m_SUBJECT, set.m_FILE, set.m_MUID,
                              set.m_MSGID});
            // A failed step ends the loop and keeps the rows read so far.
            if (!set.MoveNext())
                break;
        }
        set.Close();
        return result;
    }

    // Lists every file under the eml folder, hidden and system files included, through all
    // subfolders, so a copy left anywhere is counted.
    QStringList emlFiles() const
    {
        QStringList files;
        QDirIterator it(appSettings().values().m_strEmlFolder, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // The default message for every save. Its CRLF line endings and its non-ASCII body byte make
    // the byte-for-byte copy check meaningful.
    static inline const QByteArray kRaw = QByteArray("From: Anna Berg <anna@example.org>\r\n"
                                                     "To: orders@example.com\r\n"
                                                     "Subject: Invoice 2024-117\r\n"
                                                     "Message-ID: <m1.2026@example.org>\r\n"
                                                     "\r\n"
                                                     "Caf\xe9 body\r\n");

    std::unique_ptr<TempHome> m_home;
    QString m_dbPath;
    // Keeps the connect string with its short time-out, so tests can open a second connection to
    // the same file and restore the original after switching.
    QString m_connect;
    std::unique_ptr<CTAVROLIN_CONNECTS> m_connection;
    std::unique_ptr<CTAVROLIN_ACCOUNTS> m_account;
};

TEST_F(JournalSqlite, SaveCountAndRecogniseByMessageIdPerConnection)
{
    // KeepIdChars receives the header value with its angle brackets. The row later shows the id
    // stored without them.
    const QString msgid = KeepIdChars(QStringLiteral("<m1.2026@example.org>"));
    QString emlPath;
    const int row = save(7, QStringLiteral("17"), msgid, &emlPath);
    ASSERT_GT(row, 0);

    // The copy: under the computer's folder and the day folder, byte for byte.
    EXPECT_TRUE(emlPath.startsWith(GetComputerNameString() + "/" + QDate::currentDate().toString("yyyy-MM-dd") + "/"));
    EXPECT_TRUE(emlPath.endsWith(".eml"));
    QFile copy(appSettings().values().m_strEmlFolder + emlPath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), kRaw);
    // GetEmlFile turns the row's id back into the same relative path the save returned.
    EXPECT_EQ(GetEmlFile(appSettings(), rows(7).at(0).id).relative, emlPath);

    // A row with RECORDS 0 is not an import.
    EXPECT_EQ(IsMessageImported(7, appSettings(), QStringLiteral("17"), msgid), ImportCheck::NotImported);
    // Counting takes the ids of the rows the run imported. Here it raises RECORDS from 0 to 1.
    ASSERT_TRUE(CountImports(appSettings(), {row}).ok());
    EXPECT_EQ(IsMessageImported(7, appSettings(), QStringLiteral("17"), msgid), ImportCheck::Imported);
    // A long Message-ID alone identifies: another server id is the same message.
    EXPECT_EQ(IsMessageImported(7, appSettings(), QStringLiteral("99"), msgid), ImportCheck::Imported);
    // Another connection takes the same message too.
    EXPECT_EQ(IsMessageImported(8, appSettings(), QStringLiteral("17"), msgid), ImportCheck::NotImported);
    // Connection 8 gets a row of its own rather than reusing connection 7's, so each connection
    // counts its imports separately.
    const int rowOfEight = save(8, QStringLiteral("17"), msgid);
    ASSERT_GT(rowOfEight, 0);
    ASSERT_TRUE(CountImports(appSettings(), {rowOfEight}).ok());
    EXPECT_EQ(IsMessageImported(8, appSettings(), QStringLiteral("17"), msgid), ImportCheck::Imported);

    // Connection 7 still holds a single row after the look-ups with another server id. Its FILE
    // equals the path the save returned.
    const std::vector<Row> seven = rows(7);
    ASSERT_EQ(seven.size(), 1u);
    EXPECT_EQ(seven[0].records, 1);
    EXPECT_EQ(seven[0].muid, "17");
    EXPECT_EQ(seven[0].msgid, "m1.2026@example.org");
    EXPECT_EQ(seven[0].file, emlPath);
    ASSERT_EQ(rows(8).size(), 1u);
    EXPECT_EQ(rows(8)[0].records, 1);
}

// What a journal call wrote is committed when it returns: another connection (the next process after a
// kill) sees it. The counter's count is seen only once it is confirmed, and never when it is dropped.
TEST_F(JournalSqlite, AChangeIsCommittedWhenItsCallReturnsAndACountWhenItIsConfirmed)
{
    // The probe reads through its own SQLite connection, so it sees only what the journal has
    // committed, as a new process would.
    const QString probe = SqlProbe::sqliteConnectString(m_dbPath);
    const auto recordsOf = [&](int row) {
        return SqlProbe::scalar(probe, QStringLiteral("SELECT RECORDS FROM TAVROLIN_EML WHERE ID=%1").arg(row));
    };
    const int first = save(7, QStringLiteral("21"), KeepIdChars(QStringLiteral("<c1.2026@example.org>")));
    const int second = save(7, QStringLiteral("22"), KeepIdChars(QStringLiteral("<c2.2026@example.org>")));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(SqlProbe::scalar(probe, "SELECT COUNT(*) FROM TAVROLIN_EML"), 2) << "the rows are committed";
    ASSERT_TRUE(CountImports(appSettings(), {first}).ok());
    EXPECT_EQ(recordsOf(first), 1);

    // The counter carries the Delete step. The final check finds that step in the row's INT0 after
    // one confirmed count and one dropped count.
    JournalCounter counter(appSettings(), PendingStep::Delete);
    // Prepare stores the commit mark right away, but RECORDS stays unchanged until confirm.
    ASSERT_TRUE(counter.prepare({second}, QStringLiteral("mark 1")).ok());
    EXPECT_EQ(recordsOf(second), 0) << "not before the target's commit";
    // A look-up while the count is in doubt answers NotImported, yet hands back the mark the count
    // was prepared with.
    const JournalMatch inDoubt =
        LookUpMessage(7, appSettings(), QStringLiteral("22"), KeepIdChars(QStringLiteral("<c2.2026@example.org>")));
    EXPECT_EQ(inDoubt.check, ImportCheck::NotImported);
    EXPECT_EQ(inDoubt.commitMark, QStringLiteral("mark 1")) << "the mark is committed before the target's commit";
    ASSERT_TRUE(counter.confirm().ok());
    EXPECT_EQ(recordsOf(second), 1);
    // A second prepare, with an empty mark, is dropped. RECORDS stays at 1, since only confirm
    // changes the count.
    ASSERT_TRUE(counter.prepare({second}, QString()).ok());
    counter.drop();
    EXPECT_EQ(recordsOf(second), 1) << "a dropped count is not made";
    EXPECT_EQ(SqlProbe::scalar(probe, QStringLiteral("SELECT INT0 FROM TAVROLIN_EML WHERE ID=%1").arg(second)),
              int(PendingStep::Delete));
}

TEST_F(JournalSqlite, ShortOrMissingMessageIdNeedsTheServerIdToo)
{
    // An empty Message-ID and a ten-character one both fall below the long-id rule.
    for (const QString& msgid : {QString(), QStringLiteral("abc@def.gh")}) {
        SCOPED_TRACE(msgid.toStdString());
        // The server ids become UIDL0 and UIDL10, so the two rows of this loop cannot match each
        // other.
        const QString muid = QStringLiteral("UIDL") + QString::number(msgid.size());
        const int row = save(7, muid, msgid);
        ASSERT_GT(row, 0);
        ASSERT_TRUE(CountImports(appSettings(), {row}).ok());
        EXPECT_EQ(IsMessageImported(7, appSettings(), muid, msgid), ImportCheck::Imported);
        // With another server id, the same short or missing Message-ID does not find the row.
        EXPECT_EQ(IsMessageImported(7, appSettings(), QStringLiteral("OTHER"), msgid), ImportCheck::NotImported);
    }
}

TEST_F(JournalSqlite, ARetryTakesTheEarlierRowAndCopy)
{
    const QString msgid = QStringLiteral("retry.1@example.org");
    QString firstCopy;
    const int first = save(7, QStringLiteral("5"), msgid, &firstCopy);  // import failed: not counted
    ASSERT_GT(first, 0);
    EXPECT_EQ(IsMessageImported(7, appSettings(), QStringLiteral("5"), msgid), ImportCheck::NotImported);
    QString retriedCopy;
    // The first row was never counted, so this save, with the same server id and Message-ID,
    // reuses that row's id and its copy instead of adding either.
    const int retried = save(7, QStringLiteral("5"), msgid, &retriedCopy);  // next run
    EXPECT_EQ(retried, first);
    EXPECT_EQ(retriedCopy, firstCopy);
    // After two counts the single row holds RECORDS 2, so counting adds to the value rather than
    // setting it.
    ASSERT_TRUE(CountImports(appSettings(), {retried}).ok());
    ASSERT_TRUE(CountImports(appSettings(), {retried}).ok());

    const std::vector<Row> all = rows(7);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].records, 2);
    // Only one copy is on disk, which shows the retry wrote no second file.
    EXPECT_EQ(emlFiles().size(), 1);

    // Another server id, or a counted row, is no retry.
    EXPECT_NE(save(7, QStringLiteral("6"), msgid), first);
    EXPECT_NE(save(7, QStringLiteral("5"), msgid), first);
    // Counting a row the journal does not hold is reported, not taken as done.
    EXPECT_FALSE(CountImports(appSettings(), {retried + 1000}).ok());
}

TEST_F(JournalSqlite, ARetryWhoseCopyHoldsOtherBytesGetsANewCopy)
{
    const QString msgid = QStringLiteral("retry.2@example.org");
    QString firstCopy;
    const int first = save(7, QStringLiteral("9"), msgid, &firstCopy);
    ASSERT_GT(first, 0);
    QString changedCopy;
    // Only the subject text changes, so the bytes differ while the server id and Message-ID still
    // match.
    const QByteArray changed = QByteArray(kRaw).replace("Invoice", "Changed");
    // The row is reused, but the copy gets a new path instead of overwriting the first one, and
    // the row then points at the new copy.
    EXPECT_EQ(save(7, QStringLiteral("9"), msgid, &changedCopy, changed), first);
    EXPECT_NE(changedCopy, firstCopy);
    EXPECT_EQ(GetEmlFile(appSettings(), first).relative, changedCopy);
}

TEST_F(JournalSqlite, LongValuesAreCutAndStillRecognised)
{
    // The Message-ID has 312 characters and the server id 400, both past the 255 the row keeps.
    const QString msgid = QString(300, QLatin1Char('a')) + QStringLiteral("@example.org");
    const QString muid = QString(400, QLatin1Char('7'));
    const int row = save(7, muid, msgid);
    ASSERT_GT(row, 0);
    ASSERT_TRUE(CountImports(appSettings(), {row}).ok());
    // The full-length ids still find the row that stores them cut to 255.
    EXPECT_EQ(IsMessageImported(7, appSettings(), muid, msgid), ImportCheck::Imported);
    const std::vector<Row> all = rows(7);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].msgid.size(), 255);
    EXPECT_EQ(all[0].muid.size(), 255);
    EXPECT_EQ(all[0].records, 1);
}

TEST_F(JournalSqlite, MaskingFollowsTheSettingsAndCopiesCanBeOff)
{
    appSettings().change([&](SettingsValues& v) { v.m_bAnonymizeEmail = true; });
    appSettings().change([&](SettingsValues& v) { v.m_bAnonymizeSubject = true; });
    m_connection->m_INT[0] = 1;  // no copies
    // The path starts out non-empty, so the test shows that the save clears it when no copy is
    // made.
    QString emlPath = QStringLiteral("stale");
    ASSERT_GT(save(7, QStringLiteral("1"), QStringLiteral("mask.1@example.org"), &emlPath), 0);
    EXPECT_TRUE(emlPath.isEmpty());
    // With copies off, not even today's folder under the computer's name is made.
    EXPECT_FALSE(QFileInfo::exists(appSettings().values().m_strEmlFolder + GetComputerNameString() + "/" +
                                   QDate::currentDate().toString("yyyy-MM-dd")));

    appSettings().change([&](SettingsValues& v) { v.m_bAnonymizeEmail = false; });
    appSettings().change([&](SettingsValues& v) { v.m_bAnonymizeSubject = false; });
    m_connection->m_INT[0] = 0;
    ASSERT_GT(save(7, QStringLiteral("2"), QStringLiteral("mask.2@example.org")), 0);

    const std::vector<Row> all = rows(7);
    ASSERT_EQ(all.size(), 2u);
    // The masked From must equal MaskAddressText's own output and must differ from the original.
    EXPECT_EQ(all[0].from, MaskAddressText(QStringLiteral("\"Anna Berg\" <anna@example.org>")));
    EXPECT_NE(all[0].from, QStringLiteral("\"Anna Berg\" <anna@example.org>"));
    // Here the masked subject keeps its first five characters and its space, and every other
    // character becomes a star.
    EXPECT_EQ(all[0].subject, QStringLiteral("Invoi** ********"));
    // The To text is stored as given, even with email masking on.
    EXPECT_EQ(all[0].to, QStringLiteral("Orders <orders@example.com>"));
    EXPECT_TRUE(all[0].file.isEmpty());
    EXPECT_EQ(all[1].from, QStringLiteral("\"Anna Berg\" <anna@example.org>"));
    EXPECT_EQ(all[1].subject, QStringLiteral("Invoice 2024-117"));
    EXPECT_FALSE(all[1].file.isEmpty());
}

TEST_F(JournalSqlite, CopyThatCannotBeWrittenIsLoggedAndMakesNoRow)
{
    appSettings().change([&](SettingsValues& v) { v.m_strEmlFolder = m_dbPath + "/"; });  // a file stands where the folder should be
    // The save fails before any row is written, so it returns 0 and connection 7 has no rows.
    EXPECT_EQ(save(7, QStringLiteral("1"), QStringLiteral("copy.1@example.org")), 0);
    EXPECT_TRUE(rows(7).empty());
    const QStringList lines = appSettings().activityLog().listLines();
    ASSERT_FALSE(lines.isEmpty());
    // The activity log's last line names the folder the copy could not be written to.
    EXPECT_TRUE(lines.last().contains("ERROR: Cannot save .eml to:" + m_dbPath + "/")) << lines.last().toStdString();
}

TEST_F(JournalSqlite, JournalUnreachableMidRunNeverDuplicatesNorLoses)
{
    const QString first = QStringLiteral("first.1@example.org");
    const int row = save(7, QStringLiteral("1"), first);
    ASSERT_GT(row, 0);
    ASSERT_TRUE(CountImports(appSettings(), {row}).ok());
    ASSERT_EQ(emlFiles().size(), 1);

    // Another process holds the write lock: the save fails, leaves no copy and no row.
    {
        // A second connection takes SQLite's exclusive lock. With the short time-out set in SetUp,
        // the save gives up quickly.
        OdbcConnection other;
        ASSERT_TRUE(other.open(m_connect).ok());
        ASSERT_TRUE(other.execute(QStringLiteral("BEGIN EXCLUSIVE")).ok());
        QString emlPath;
        // The failed save returns 0, clears the path and leaves only the first copy on disk, so no
        // copy is left without its row.
        EXPECT_EQ(save(7, QStringLiteral("2"), QStringLiteral("second.1@example.org"), &emlPath), 0);
        EXPECT_TRUE(emlPath.isEmpty());
        EXPECT_EQ(emlFiles().size(), 1);
        ASSERT_TRUE(other.execute(QStringLiteral("ROLLBACK")).ok());
    }
    // After the rollback, only the first row is present.
    EXPECT_EQ(rows(7).size(), 1u);

    // The journal table disappears under an open connection: reads fail and are told apart.
    {
        OdbcConnection other;
        ASSERT_TRUE(other.open(m_connect).ok());
        // Renaming the table makes reads fail while the journal's connection stays open.
        ASSERT_TRUE(other.execute(QStringLiteral("ALTER TABLE TAVROLIN_EML RENAME TO MOVED_AWAY")).ok());
        // A failed read answers JournalUnavailable, which is distinct from NotImported, so the
        // message is not taken for new.
        EXPECT_EQ(IsMessageImported(7, appSettings(), QStringLiteral("1"), first), ImportCheck::JournalUnavailable);
        EXPECT_FALSE(CountImports(appSettings(), {row}).ok());
        EXPECT_EQ(save(7, QStringLiteral("3"), QStringLiteral("third.1@example.org")), 0);
        EXPECT_EQ(emlFiles().size(), 1);
        ASSERT_TRUE(other.execute(QStringLiteral("ALTER TABLE MOVED_AWAY RENAME TO TAVROLIN_EML")).ok());
    }
    EXPECT_EQ(IsMessageImported(7, appSettings(), QStringLiteral("1"), first), ImportCheck::Imported);

    // The connection is lost and cannot be made again.
    configDatabase().close();
    // The connect string now names a file in a folder that does not exist. NoCreat=1 stops the
    // driver from creating it, so every reopen fails.
    configDatabase().setConnectString(ConfigConnectString(QStringLiteral("SQLite3"), m_home->path() + "/gone/x.db") +
                                      ";NoCreat=1");
    EXPECT_EQ(IsMessageImported(7, appSettings(), QStringLiteral("1"), first), ImportCheck::JournalUnavailable);
    EXPECT_EQ(save(7, QStringLiteral("4"), QStringLiteral("fourth.1@example.org")), 0);
    EXPECT_FALSE(CountImports(appSettings(), {row}).ok());
    // Row 1 exists, but with the journal unreachable GetEmlFile answers NoCopy.
    EXPECT_EQ(GetEmlFile(appSettings(), 1).state, EmlFile::State::NoCopy);
    EXPECT_EQ(emlFiles().size(), 1);

    // Back again: the journal is intact.
    configDatabase().setConnectString(m_connect);
    EXPECT_EQ(IsMessageImported(7, appSettings(), QStringLiteral("1"), first), ImportCheck::Imported);
    const std::vector<Row> all = rows(7);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].records, 1);
}

TEST_F(JournalSqlite, EmlFileOfARowStaysInsideTheEmlFolder)
{
    struct Case
    {
        const char* file;
        const char* expected;
    };
    // Backslashes in a stored path come back as forward slashes. A path that climbs out, is
    // absolute, is empty or is a link leading outside comes back empty.
    const Case cases[] = {
        {"HOST1/2026-01-01/A.eml", "HOST1/2026-01-01/A.eml"},
        {"HOST1\\2026-01-01\\A.eml", "HOST1/2026-01-01/A.eml"},
        {"../tavrolin.db", ""},
        {"HOST1/../../tavrolin.db", ""},
        {"/etc/passwd", ""},
        {"", ""},
        {"HOST1/link.eml", ""},
    };
    // A link inside the folder to the configuration database: outside once the link is followed.
    const QString emlFolder = appSettings().values().m_strEmlFolder;
    ASSERT_TRUE(QDir().mkpath(emlFolder + "HOST1"));
    ASSERT_TRUE(QFile::link(m_dbPath, emlFolder + "HOST1/link.eml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int id = 0;
        {
            const auto guard = configDatabase().lock();
            CTAVROLIN_EML set(configDatabase());
            // Filtering on id -1 opens an empty set, used only to add one row to it.
            set.m_filter = RecordFilter::byId(-1);
            ASSERT_TRUE(set.Open().ok());
            ASSERT_TRUE(set.AddNew().ok());
            // The rows go to connection 9, apart from the 7 and 8 used elsewhere.
            set.m_CONID = 9;
            set.m_FILE = QString::fromUtf8(c.file);
            ASSERT_TRUE(set.Update().ok());
            id = set.m_ID;
            set.Close();
        }
        ASSERT_GT(id, 0);
        const EmlFile eml = GetEmlFile(appSettings(), id);
        EXPECT_EQ(eml.relative.toStdString(), c.expected);
        // Only a row without FILE has no copy; every other empty answer is a path outside.
        const EmlFile::State state = *c.expected ? EmlFile::State::Copy
                                     : *c.file   ? EmlFile::State::Outside
                                                 : EmlFile::State::NoCopy;
        EXPECT_EQ(eml.state, state);
    }
    // An id that no row has also answers NoCopy.
    EXPECT_EQ(GetEmlFile(appSettings(), 424242).state, EmlFile::State::NoCopy);
}

// A journal row the look-up tests write directly, as earlier runs would have left it.
struct JournalRow
{
    // The name the look-up cases use to refer to this row.
    const char* label;
    int connectionId;
    int records;
    const char* muid;
    const char* msgid;
    // Written to the row's INT0, where look-ups read the pending step back.
    PendingStep pending;
    const char* file;
};

// Oldest first: a row's id grows with its place.
const JournalRow kLookUpJournal[] = {
    {"counted", 7, 1, "a1", "counted.1@example.org", PendingStep::None, "H/counted.eml"},
    {"countedLaterTry", 7, 0, "a1", "counted.1@example.org", PendingStep::None, "H/later.eml"},
    {"retry", 7, 0, "r1", "retry.1@example.org", PendingStep::None, "H/retry.eml"},
    {"retryOfOtherMuid", 7, 0, "o9", "other.1@example.org", PendingStep::None, "H/other.eml"},
    {"sameMuidOlder", 7, 0, "s1", "same.1@example.org", PendingStep::None, "H/s1.eml"},
    {"sameMuidNewerTwin", 7, 0, "s9", "same.1@example.org", PendingStep::None, "H/s9.eml"},
    {"delete", 7, 1, "d1", "delete.1@example.org", PendingStep::Delete, ""},
    {"move", 7, 1, "m1", "move.1@example.org", PendingStep::Move, ""},
    {"twinPending", 7, 1, "p9", "twin.1@example.org", PendingStep::Delete, ""},
    {"twinRetryLater", 7, 0, "p1", "twin.1@example.org", PendingStep::None, "H/twin.eml"},
    {"short", 7, 1, "x1", "abc@def.gh", PendingStep::Move, ""},
    {"empty", 7, 1, "", "", PendingStep::None, ""},
    {"shared", 7, 1, "t1", "shared.1@example.org", PendingStep::Delete, ""},
    {"otherConnection", 8, 1, "n1", "elsewhere.1@example.org", PendingStep::None, ""},
};

// A message a run meets, and the row of kLookUpJournal the journal must answer with (none: nullptr).
struct LookUpCase
{
    const char* name;
    const char* muid;  // nullptr: a null text
    const char* msgid;
    ImportCheck check;
    const char* row;
    // The pending step the answer must carry. A step stored on a row with another server id is not
    // passed on.
    PendingStep pending;
};

// A counted row with a long Message-ID wins over a newer uncounted row and matches any server id.
// An uncounted row matches only its own server id. A short or empty Message-ID needs the server id
// as well. A pending step comes back only when the row's server id is the message's, as with t1
// against t2 on the shared row.
const LookUpCase kLookUpCases[] = {
    {"CountedRowBeforeANewerTry", "a1", "counted.1@example.org", ImportCheck::Imported, "counted", PendingStep::None},
    {"CountedRowForAnotherServerId", "a7", "counted.1@example.org", ImportCheck::Imported, "counted", PendingStep::None},
    {"RetryRowWithTheSameMuid", "r1", "retry.1@example.org", ImportCheck::NotImported, "retry", PendingStep::None},
    {"RowOfAnotherMuidIsNoRetry", "o1", "other.1@example.org", ImportCheck::NotImported, nullptr, PendingStep::None},
    {"SameMuidBeforeANewerRow", "s1", "same.1@example.org", ImportCheck::NotImported, "sameMuidOlder", PendingStep::None},
    {"TwinWithItsOwnRetryRow", "s9", "same.1@example.org", ImportCheck::NotImported, "sameMuidNewerTwin", PendingStep::None},
    {"PendingDeleteOfTheSameMuid", "d1", "delete.1@example.org", ImportCheck::Imported, "delete", PendingStep::Delete},
    {"PendingMoveOfTheSameMuid", "m1", "move.1@example.org", ImportCheck::Imported, "move", PendingStep::Move},
    {"PendingStepOfATwinIsNotOurs", "p1", "twin.1@example.org", ImportCheck::Imported, "twinPending", PendingStep::None},
    {"ShortMessageIdWithItsServerId", "x1", "abc@def.gh", ImportCheck::Imported, "short", PendingStep::Move},
    {"ShortMessageIdWithAnotherServerId", "x2", "abc@def.gh", ImportCheck::NotImported, nullptr, PendingStep::None},
    {"EmptyIds", "", "", ImportCheck::Imported, "empty", PendingStep::None},
    {"NullIdsAreEmptyText", nullptr, nullptr, ImportCheck::Imported, "empty", PendingStep::None},
    {"NoMessageIdAndAnotherServerId", "e2", "", ImportCheck::NotImported, nullptr, PendingStep::None},
    {"SharedMessageIdWithTheRowsMuid", "t1", "shared.1@example.org", ImportCheck::Imported, "shared", PendingStep::Delete},
    {"SharedMessageIdWithAnotherMuid", "t2", "shared.1@example.org", ImportCheck::Imported, "shared", PendingStep::None},
    {"RowOfAnotherConnection", "n1", "elsewhere.1@example.org", ImportCheck::NotImported, nullptr, PendingStep::None},
    {"NoRow", "z1", "nothing.1@example.org", ImportCheck::NotImported, nullptr, PendingStep::None},
};

// Renders a match as one line, so a mismatch shows every field. The array is indexed by the
// check's integer value, and the commit mark is left out of the comparison.
std::string described(const JournalMatch& match)
{
    const char* checks[] = {"NotImported", "Imported", "JournalUnavailable"};
    return QStringLiteral("%1 row %2 pending %3 file '%4'")
        .arg(QString::fromLatin1(checks[int(match.check)]))
        .arg(match.rowId)
        .arg(int(match.pending))
        .arg(match.file)
        .toStdString();
}

// Seeds the journal with kLookUpJournal in order and remembers each row's id and stored FILE under
// its label.
class JournalLookUp : public JournalSqlite
{
protected:
    void SetUp() override
    {
        JournalSqlite::SetUp();
        // The lock is held for all the inserts.
        const auto guard = configDatabase().lock();
        for (const JournalRow& row : kLookUpJournal) {
            CTAVROLIN_EML set(configDatabase());
            set.m_filter = RecordFilter::byId(-1);
            ASSERT_TRUE(set.Open().ok());
            ASSERT_TRUE(set.AddNew().ok());
            set.m_CONID = row.connectionId;
            set.m_RECORDS = row.records;
            set.m_MUID = QString::fromUtf8(row.muid);
            set.m_MSGID = QString::fromUtf8(row.msgid);
            set.m_INT[0] = int(row.pending);
            set.m_FILE = QString::fromUtf8(row.file);
            ASSERT_TRUE(set.Update().ok());
            // The id the database assigned and the FILE as stored are what the expected answers
            // are built from.
            m_rows[row.label] = {set.m_ID, set.m_FILE};
            set.Close();
        }
    }

    // An uncounted match hands back its row's file, so a retry can reuse the copy. An Imported
    // match hands back none, and the expected commit mark is empty.
    JournalMatch expected(const LookUpCase& c) const
    {
        if (!c.row)
            return {c.check, 0, PendingStep::None, {}, {}};
        const auto& [id, file] = m_rows.at(c.row);
        return {c.check, id, c.pending, c.check == ImportCheck::NotImported ? file : QString(), {}};
    }

    static JournalIdentity identity(const LookUpCase& c)
    {
        // A null text from the table becomes a null QString, which the NullIdsAreEmptyText case
        // expects to be treated as empty text.
        return JournalIdentity::of(c.muid ? QString::fromUtf8(c.muid) : QString(),
                                   c.msgid ? QString::fromUtf8(c.msgid) : QString());
    }

    std::map<std::string, std::pair<int, QString>> m_rows;
};

// The whole table is one window, three times over, so that identities that share a Message-ID meet
// in one statement and both kinds need more than one round: each answer is what the message's own
// look-up gives, and what the journal holds for it.
TEST_F(JournalLookUp, AWindowGivesWhatEachMessageAloneGives)
{
    std::vector<const LookUpCase*> cases;
    std::vector<JournalIdentity> window;
    // Three copies of the eighteen cases make a window of 54 identities.
    for (int copy = 0; copy < 3; ++copy) {
        for (const LookUpCase& c : kLookUpCases) {
            cases.push_back(&c);
            window.push_back(identity(c));
        }
    }
    const std::vector<JournalMatch> matches = LookUpMessages(7, appSettings(), window);
    ASSERT_EQ(matches.size(), window.size());
    // A Journal on the same database answers one identity at a time, giving the reference that
    // each answer in the window must equal.
    Journal journal(configDatabase(), appSettings());
    for (size_t i = 0; i < window.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i]->name) + " #" + std::to_string(i));
        EXPECT_EQ(described(matches[i]), described(journal.lookUp(7, window[i])));
        EXPECT_EQ(described(matches[i]), described(expected(*cases[i])));
    }
    // An empty window yields an empty answer.
    EXPECT_TRUE(LookUpMessages(7, appSettings(), {}).empty());
}

TEST_F(JournalLookUp, AJournalThatCannotBeReadAnswersUnavailableForEveryMessage)
{
    std::vector<JournalIdentity> window;
    // Two copies of the eighteen cases make 36 identities.
    for (int copy = 0; copy < 2; ++copy) {
        for (const LookUpCase& c : kLookUpCases)
            window.push_back(identity(c));
    }
    const auto allUnavailable = [&] {
        const std::vector<JournalMatch> matches = LookUpMessages(7, appSettings(), window);
        return matches.size() == window.size()
               && std::all_of(matches.begin(), matches.end(), [](const JournalMatch& m) {
                      // Every answer must be unavailable and none may name a row.
                      return m.check == ImportCheck::JournalUnavailable && m.rowId == 0;
                  });
    };
    // With the journal readable, at least one answer is not unavailable, so the check can tell the
    // two states apart.
    ASSERT_FALSE(allUnavailable());

    {
        OdbcConnection other;
        ASSERT_TRUE(other.open(m_connect).ok());
        ASSERT_TRUE(other.execute(QStringLiteral("ALTER TABLE TAVROLIN_EML RENAME TO MOVED_AWAY")).ok());
        EXPECT_TRUE(allUnavailable());
        ASSERT_TRUE(other.execute(QStringLiteral("ALTER TABLE MOVED_AWAY RENAME TO TAVROLIN_EML")).ok());
    }
    // After the rename back, the first case finds its counted row again.
    EXPECT_EQ(LookUpMessages(7, appSettings(), window).front().check, ImportCheck::Imported);

    configDatabase().close();
    configDatabase().setConnectString(ConfigConnectString(QStringLiteral("SQLite3"), m_home->path() + "/gone/x.db") +
                                      ";NoCreat=1");
    EXPECT_TRUE(allUnavailable());
}

// The SQLite driver's trace (its Tracefile attribute) lists every statement it prepares and runs.
TEST_F(JournalLookUp, AWindowCostsOneKeptStatementPerKindOfIdentity)
{
    std::vector<JournalIdentity> window;
    for (const LookUpCase& c : kLookUpCases)
        window.push_back(identity(c));
    // The first 16 cases cover both kinds of identity: long Message-IDs alone, and short or empty
    // ones that need their server id.
    window.resize(16);  // both kinds
    const QString trace = m_home->path() + "/trace.txt";
    // Closing makes the next call reopen with the trace file attached.
    configDatabase().close();
    configDatabase().setConnectString(m_connect + ";Tracefile=" + trace);
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(LookUpMessages(7, appSettings(), window).size(), window.size());
    configDatabase().close();

    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int prepared = 0;
    int run = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A prepare line carries the driver's prefix, while a run line starts directly with the
        // statement, so each kind of line is counted once.
        prepared += line.startsWith("-- sqlite3_prepare_v2: WITH [wanted]") ? 1 : 0;
        run += line.startsWith("WITH [wanted]") ? 1 : 0;
    }
    // Each of the two kinds is prepared once and run once per call: 2 prepares and 2 × 2 = 4 runs.
    EXPECT_EQ(prepared, 2);
    EXPECT_EQ(run, 4);
}

} // namespace
