// Run control in-process: stop requests, one worker at a time, the end-of-run notification.

#include "app/AppSettings.h"
#include "app/InstanceLock.h"
#include "base/LanguageTexts.h"
#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"
#include "engine/RunControl.h"
#include "mail/GMimeInit.h"
#include "store/ConfigDatabase.h"
#include "in_process_run.h"
#include "support/CoreApplication.h"
#include "support/DovecotServer.h"
#include "support/PostgresServer.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "startup/LoadSettings.h"
#include "tools/ConfigSeed.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

QByteArray orderMessage(int number)
{
    return "From: Shop <shop@webshop.example>\r\nTo: orders@demo.example\r\nSubject: Order " + QByteArray::number(number)
           + "\r\nMessage-ID: <run-" + QByteArray::number(number) + "@webshop.example>\r\n"
           + "Date: Mon, 7 Dec 2026 10:00:00 +0000\r\n\r\nOrder number: " + QByteArray::number(number) + "\r\n";
}

// Stands in for the main window: records what the run control reports and can act on a log line. It
// listens directly on the worker thread, as the test has no event loop.
class RecordingWindow
{
public:
    explicit RecordingWindow(RunControl& runs)
    {
        QObject::connect(&runs, &RunControl::logLine, [this](const QString& line) { lineAdded(line); });
        QObject::connect(&runs, &RunControl::runStarted, [this] { addState("running"); });
        QObject::connect(&runs, &RunControl::runFinished, [this](int imported) {
            addState(QStringLiteral("idle %1").arg(imported));
        });
        QObject::connect(&runs, &RunControl::messageImported, [this](int count) {
            std::lock_guard lock(m_mutex);
            m_importedSignals << count;
        });
        QObject::connect(&runs, &RunControl::balloon, [this](const QString& title, const QString& text) {
            std::lock_guard lock(m_mutex);
            m_balloons << title + "|" + text;
        });
    }

    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    QStringList states() const
    {
        std::lock_guard lock(m_mutex);
        return m_states;
    }
    QStringList balloons() const
    {
        std::lock_guard lock(m_mutex);
        return m_balloons;
    }
    QList<int> importedSignals() const
    {
        std::lock_guard lock(m_mutex);
        return m_importedSignals;
    }
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& line : lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

    std::function<void(const QString&)> onLine;

private:
    void lineAdded(const QString& line)
    {
        {
            std::lock_guard lock(m_mutex);
            m_lines << line;
        }
        if (onLine)
            onLine(line);
    }
    void addState(const QString& state)
    {
        std::lock_guard lock(m_mutex);
        m_states << state;
    }

    mutable std::mutex m_mutex;
    QStringList m_lines;
    QStringList m_states;
    QStringList m_balloons;
    QList<int> m_importedSignals;
};

class RunControlTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_mail = StartSuiteDovecot(); }
    static void TearDownTestSuite() { s_mail.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_mail);
        ASSERT_TRUE(SetUpInProcessRun(m_home, m_target));
        m_config = &configDatabase();
    }

    void TearDown() override
    {
        m_runs.WaitForRunEnd();
        TearDownInProcessRun();
    }

    QString addConnection(const QString& name, const QList<QByteArray>& messages,
                          const std::function<void(ConfigSeed::Connection&)>& adjust = {}, int batchSize = 1)
    {
        const QString user = QStringLiteral("run%1").arg(++s_users);
        EXPECT_TRUE(s_mail->addUser(user, "pw").ok());
        EXPECT_TRUE(s_mail->addMessages(user, "INBOX", messages).ok());
        ConfigSeed::Account account{user + "@demo.example", 0, s_mail->host(), s_mail->imapPort(), user, "pw", batchSize, 0};
        const int accountId = ConfigSeed::AddAccount(*m_config, account).valueOr(-1);
        ConfigSeed::Connection connection;
        connection.name = name;
        connection.accountId = accountId;
        connection.odbc = m_target;
        connection.table = "orders";
        connection.fields = {{"order_number", 1000, "Order number:", {}}};
        if (adjust)
            adjust(connection);
        const Result<int> id = ConfigSeed::AddConnection(*m_config, connection);
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return user;
    }

    long long rows() const { return SqlProbe::scalar(m_target, "SELECT COUNT(*) FROM orders"); }

    static std::unique_ptr<DovecotServer> s_mail;
    static int s_users;
    TempHome m_home;
    RunControl m_runs{appSettings()};
    RecordingWindow m_ui{m_runs};
    ConfigDatabase* m_config = nullptr;
    QString m_target;
};

std::unique_ptr<DovecotServer> RunControlTest::s_mail;
int RunControlTest::s_users = 0;

TEST_F(RunControlTest, StopDuringTheSecondOfThreeConnections)
{
    addConnection("c1", {orderMessage(1), orderMessage(2), orderMessage(3)});
    addConnection("c2", {orderMessage(4), orderMessage(5), orderMessage(6)});
    addConnection("c3", {orderMessage(7), orderMessage(8), orderMessage(9)});
    int imported = 0;
    m_ui.onLine = [this, &imported](const QString& line) {
        if (line.contains("#1422") && ++imported == 4)
            m_runs.RequestStop();  // the stop button, pressed after c2's first message
    };
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();

    EXPECT_EQ(rows(), 4) << m_ui.lines().join('\n').toStdString();
    const QStringList lines = m_ui.lines();
    EXPECT_EQ(m_ui.count("#1402 c2"), 1);
    EXPECT_EQ(m_ui.count("#1402 c3"), 0);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(" #1404"));
    EXPECT_TRUE(lines.last().endsWith(" #1403"));
    EXPECT_EQ(m_ui.states(), (QStringList{"running", "idle 4"}));
    EXPECT_EQ(m_ui.importedSignals(), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(m_ui.balloons(), (QStringList{"#1300|4 #1308"}));
    EXPECT_EQ(m_runs.importedCount(), 4);

    // The next run starts without the stop request of the last one.
    m_ui.onLine = {};
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();
    EXPECT_EQ(rows(), 9);
}

// One message is counted in the singular: in the mailbox line, the imported line and the balloon.
TEST_F(RunControlTest, ASingleMessageIsCountedInTheSingular)
{
    const QString user = addConnection("one", {orderMessage(1)});
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();

    ASSERT_EQ(rows(), 1) << m_ui.lines().join('\n').toStdString();
    EXPECT_EQ(m_ui.count(" 1 #1337 " + user + "@demo.example"), 1) << m_ui.lines().join('\n').toStdString();
    EXPECT_EQ(m_ui.count(" 1 #1336"), 1) << m_ui.lines().join('\n').toStdString();
    EXPECT_EQ(m_ui.count("#1406"), 0);
    EXPECT_EQ(m_ui.count("#1431"), 0);
    EXPECT_EQ(m_ui.balloons(), (QStringList{"#1300|1 #1335"}));
}

TEST_F(RunControlTest, OnlyOneWorkerAtATime)
{
    addConnection("only", {orderMessage(11), orderMessage(12)});
    std::thread a([this] { m_runs.StartRun(-1); });
    std::thread b([this] { m_runs.StartRun(-1); });
    a.join();
    b.join();
    m_runs.WaitForRunEnd();
    EXPECT_EQ(rows(), 2);
    // Either both starts found the same run (one refused) or the second came after the first ended.
    EXPECT_EQ(m_ui.count("#1401") + m_ui.count(" #1403"), 2);
    EXPECT_EQ(m_ui.count("#1402 only"), 1 + (m_ui.count("#1401") == 0 ? 1 : 0));
}

TEST_F(RunControlTest, EmptyQueueRunsAndShowsNoBalloon)
{
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();
    EXPECT_EQ(m_ui.count(" #1403"), 1);
    EXPECT_TRUE(m_ui.balloons().isEmpty());
    EXPECT_FALSE(m_runs.isRunning());
    EXPECT_EQ(m_ui.states(), (QStringList{"running", "idle 0"}));
}

TEST_F(RunControlTest, ARunWhileAnImportHoldsTheDataFolderIsSkipped)
{
    addConnection("held", {orderMessage(21)});
    QString error;
    InstanceLock import = InstanceLock::acquireInFolder(appSettings().values().m_strDataFolder, &error);
    ASSERT_TRUE(import.held()) << error.toStdString();
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(m_ui.count("Another import uses the data folder; this run is skipped."), 1);
    EXPECT_EQ(m_ui.count("#1402 held"), 0);

    import.release();
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();
    EXPECT_EQ(rows(), 1);
}

TEST_F(RunControlTest, AnUnreadableJournalIsSaidOnceAndNothingIsImported)
{
    const QString user = addConnection("journal", {orderMessage(31), orderMessage(32), orderMessage(33)},
                                       [](ConfigSeed::Connection& c) { c.oldMessages = 1; });
    const QString config = SqlProbe::sqliteConnectString(appSettings().values().m_strDataFolder + "tavrolin.db");
    ASSERT_TRUE(SqlProbe::execute(config, "ALTER TABLE TAVROLIN_EML RENAME TO TAVROLIN_EML_AWAY").ok());
    configDatabase().close();  // statements kept on the old table are gone
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();
    EXPECT_EQ(m_ui.count("#1453"), 1) << m_ui.lines().join('\n').toStdString();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 3);  // nothing deleted
}

TEST_F(RunControlTest, PostgresStoppedMidRunLosesNothingAndImportsNothingTwice)
{
    PostgresServer postgres;
    ASSERT_TRUE(postgres.start()) << postgres.error().toStdString();
    const QString target = postgres.odbcConnectString();
    ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)").ok());
    QList<QByteArray> messages;
    for (int i = 21; i <= 26; ++i)
        messages << orderMessage(i);
    const QString user = addConnection("pg", messages, [&target](ConfigSeed::Connection& c) {
        c.odbc = target;
        c.oldMessages = 1;
    });
    int imported = 0;
    m_ui.onLine = [&](const QString& line) {
        if (line.contains("#1422") && ++imported == 2)
            postgres.stop();
    };
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();
    EXPECT_EQ(imported, 2);
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 4);  // only the inserted ones are gone

    ASSERT_TRUE(postgres.resume());
    EXPECT_EQ(SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders"), 2);
    m_ui.onLine = {};
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();
    EXPECT_EQ(SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders"), 6) << m_ui.lines().join('\n').toStdString();
    EXPECT_EQ(SqlProbe::scalar(target, "SELECT COUNT(DISTINCT order_number) FROM orders"), 6);
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 0);
    for (const QString& line : m_ui.lines())
        EXPECT_FALSE(line.contains(postgres.password())) << line.toStdString();
}

// A target server that stops mid-run refuses the reopen after the failed commit: the connection's run ends
// with that one line instead of one for every message left. What was committed before keeps its server
// step, and no body after the windows in hand is fetched (the run's fetch marks a body seen).
TEST_F(RunControlTest, ATargetThatRefusesTheReopenEndsItsConnectionWithOneLine)
{
    PostgresServer postgres;
    ASSERT_TRUE(postgres.start()) << postgres.error().toStdString();
    const QString target = postgres.odbcConnectString();
    ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)").ok());
    constexpr int kMessages = 100;
    QList<QByteArray> messages;
    for (int i = 1; i <= kMessages; ++i)
        messages << orderMessage(100 + i);
    const QString user = addConnection(
        "a refusing", messages,
        [&target](ConfigSeed::Connection& c) {
            c.odbc = target;
            c.oldMessages = 1;
        },
        kMessages);
    addConnection("b next", {orderMessage(300)});
    m_ui.onLine = [&postgres](const QString& line) {
        if (line.contains("#1422 ") && postgres.isRunning())
            postgres.stop();
    };
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();

    const QString lines = m_ui.lines().join('\n');
    const int imported = m_ui.count("#1422 ") - 1;  // the next connection's message is one
    EXPECT_GT(imported, 0) << lines.toStdString();
    EXPECT_EQ(m_ui.count("#1437 "), 1) << lines.toStdString();
    EXPECT_EQ(m_ui.count("#1420"), 0) << lines.toStdString();
    EXPECT_EQ(m_ui.count("did not answer"), 0) << lines.toStdString();
    EXPECT_TRUE(m_runs.connectionFailed());
    EXPECT_EQ(rows(), 1) << "the next connection ran";
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), kMessages - imported) << "the imported ones are deleted";
    const Result<QString> status = s_mail->doveadm({"-f", "flow", "mailbox", "status", "-u", user, "unseen", "INBOX"});
    ASSERT_TRUE(status.ok()) << status.error().toStdString();
    // At most the window being committed and the one collected meanwhile were fetched.
    EXPECT_GE(status->trimmed().section('=', 1).toInt(), kMessages - imported - 32) << status->toStdString();
    for (const QString& line : m_ui.lines())
        EXPECT_FALSE(line.contains(postgres.password())) << line.toStdString();

    ASSERT_TRUE(postgres.resume());
    EXPECT_EQ(SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders"), imported);
}

// Another connection locks an SQLite target mid-run: the driver gives up waiting for the lock at
// DBDEADLINE, and that failure ends the connection's run like a deadline instead of a wait and a line
// for every message left.
TEST_F(RunControlTest, AnSqliteTargetLockedMidRunEndsItsConnectionAtTheDeadline)
{
    appSettings().change([](SettingsValues& values) { values.m_nDbDeadlineSeconds = 2; });
    QList<QByteArray> messages;
    for (int i = 51; i <= 56; ++i)
        messages << orderMessage(i);
    const QString user = addConnection("locked", messages, [](ConfigSeed::Connection& c) { c.oldMessages = 1; });
    OdbcConnection holder;
    m_ui.onLine = [&](const QString& line) {
        // On the run's thread between two groups: no commit of the run holds the file.
        if (line.contains("#1422 ") && !holder.isOpen()) {
            ASSERT_TRUE(holder.open(m_target).ok() && holder.execute("BEGIN EXCLUSIVE").ok());
        }
    };
    const auto started = std::chrono::steady_clock::now();
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(holder.execute("ROLLBACK").ok());
    holder.close();

    const QString lines = m_ui.lines().join('\n');
    EXPECT_LT(seconds.count(), 60) << lines.toStdString();
    EXPECT_EQ(m_ui.count("The target database did not answer within its deadline"), 1) << lines.toStdString();
    EXPECT_EQ(m_ui.count("database is locked"), 1) << lines.toStdString();  // the driver's reason, once
    EXPECT_EQ(m_ui.count("#1437"), 0) << lines.toStdString();
    EXPECT_TRUE(m_runs.connectionFailed());
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 5) << "only the imported one is deleted";
}

// An SQLite target that another connection holds locked before the run: the column sync, the table test
// and the import share one deadline, so the connection ends within it (and a second) with one line.
TEST_F(RunControlTest, AnSqliteTargetLockedBeforeTheRunEndsWithinOneDeadline)
{
    appSettings().change([](SettingsValues& values) { values.m_nDbDeadlineSeconds = 2; });
    addConnection("locked", {orderMessage(61)});
    OdbcConnection holder;
    ASSERT_TRUE(holder.open(m_target).ok() && holder.execute("BEGIN EXCLUSIVE").ok());
    const auto started = std::chrono::steady_clock::now();
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(holder.execute("ROLLBACK").ok());
    holder.close();

    const QString lines = m_ui.lines().join('\n');
    EXPECT_LE(took.count(), 2000 + 1000) << lines.toStdString();
    EXPECT_EQ(m_ui.count("#1440 database is locked: the file stayed locked for 2 s"), 1) << lines.toStdString();
    EXPECT_TRUE(m_runs.connectionFailed());
    EXPECT_EQ(rows(), 0);
}

// The target server stops after a group's mark, before its COMMIT: a trigger on the journal holds the
// run there (in the statement that records the mark) while the test sees the session idle after the
// mark's query and stops the server. The driver may report the COMMIT as done; the group is neither
// counted nor moved, and the next run, which finds the server started anew, imports it again: every order
// once in the table, and in the move folder only what the table holds.
class PostgresStoppedMidCommit : public RunControlTest, public ::testing::WithParamInterface<PostgresServer::Shutdown>
{
};

TEST_P(PostgresStoppedMidCommit, LosesNothingAndMovesNothingUnconfirmed)
{
    PostgresServer postgres;
    ASSERT_TRUE(postgres.start()) << postgres.error().toStdString();
    const QString target = postgres.odbcConnectString();
    ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)").ok());
    constexpr int kMessages = 6;
    QList<QByteArray> messages;
    for (int i = 1; i <= kMessages; ++i)
        messages << orderMessage(500 + i);
    const QString user = addConnection(
        "stopped", messages,
        [&target](ConfigSeed::Connection& c) {
            c.odbc = target;
            c.oldMessages = 2;
            c.oldFolder = "Archive";
        },
        kMessages);
    const QString journal = SqlProbe::sqliteConnectString(appSettings().values().m_strDataFolder + "tavrolin.db");
    ASSERT_TRUE(SqlProbe::execute(journal, "CREATE TABLE test_stalled (x INTEGER)").ok());
    ASSERT_TRUE(SqlProbe::execute(journal,
                                  "CREATE TRIGGER test_stall AFTER UPDATE OF TEXT1 ON TAVROLIN_EML "
                                  "WHEN NEW.TEXT1 LIKE 'postgresql %' AND NOT EXISTS (SELECT 1 FROM test_stalled) BEGIN "
                                  "INSERT INTO test_stalled WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                  "WHERE x < 20000000) SELECT COUNT(*) FROM c; END")
                    .ok());
    OdbcConnection watcher;
    ASSERT_TRUE(watcher.open(target).ok());
    m_runs.StartRun(-1);
    // The run's transaction holds its rows and waits (its only wait is the stall) for 200 ms.
    QString waiting;
    int seen = 0;
    for (int i = 0; i < 3000 && seen < 20; ++i) {
        OdbcStatement marked(watcher);
        const bool found = marked
                               .execute("SELECT CAST(backend_xid AS text) FROM pg_stat_activity WHERE state = "
                                        "'idle in transaction' AND backend_xid IS NOT NULL AND pid <> pg_backend_pid()")
                               .ok()
                           && marked.fetch().valueOr(false);
        const QString xid = found ? marked.text(1).valueOr(QString()) : QString();
        seen = found && xid == waiting ? seen + 1 : 0;
        waiting = xid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, 20);
    watcher.close();
    postgres.stop(GetParam());
    m_runs.WaitForRunEnd();
    const QString lines = m_ui.lines().join('\n');
    EXPECT_EQ(SqlProbe::scalar(journal, "SELECT COUNT(*) FROM test_stalled"), 1) << "the stall ended the test's wait";
    EXPECT_EQ(m_ui.count("#1422 "), 0) << lines.toStdString();
    EXPECT_EQ(m_ui.count("did not confirm the commit"), kMessages) << lines.toStdString();
    EXPECT_EQ(SqlProbe::scalar(journal, "SELECT COUNT(*) FROM TAVROLIN_EML WHERE RECORDS > 0"), 0);
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), kMessages);
    EXPECT_EQ(s_mail->messageCount(user, "Archive").valueOr(0), 0);

    ASSERT_TRUE(postgres.resume()) << postgres.error().toStdString();
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();
    const long long held = SqlProbe::scalar(target, "SELECT COUNT(DISTINCT order_number) FROM orders");
    EXPECT_EQ(held, kMessages) << m_ui.lines().join('\n').toStdString();
    EXPECT_EQ(SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders"), kMessages);
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 0);
    EXPECT_EQ(s_mail->messageCount(user, "Archive").valueOr(-1), kMessages);
}

INSTANTIATE_TEST_SUITE_P(Shutdowns, PostgresStoppedMidCommit,
                         ::testing::Values(PostgresServer::Shutdown::Fast, PostgresServer::Shutdown::Immediate),
                         [](const ::testing::TestParamInfo<PostgresServer::Shutdown>& info) {
                             return std::string(info.param == PostgresServer::Shutdown::Fast ? "Fast" : "Immediate");
                         });

// The target server stops at a random moment of a run in move mode, by turns fast and immediate, while the
// mailbox is refilled so that every run has work; TAVROLIN_PG_STOP_TRIALS repeats it (scripts/stress).
// After each stop every message in the move folder has its row; at the end, after runs with the server
// up, every order is in the table (none lost) and the move folder holds each message once. Duplicates
// are counted and printed.
TEST_F(RunControlTest, PostgresStoppedDuringRunsMovesNothingWithoutItsRow)
{
    const int trials = qEnvironmentVariableIsSet("TAVROLIN_PG_STOP_TRIALS")
                           ? std::max(1, qEnvironmentVariableIntValue("TAVROLIN_PG_STOP_TRIALS"))
                           : 4;
    constexpr int kPerTrial = 40;
    PostgresServer postgres;
    ASSERT_TRUE(postgres.start()) << postgres.error().toStdString();
    const QString target = postgres.odbcConnectString();
    ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)").ok());
    int next = 1000;
    const auto orders = [&next] {
        QList<QByteArray> messages;
        for (int i = 0; i < kPerTrial; ++i)
            messages << orderMessage(next++);
        return messages;
    };
    const QString user = addConnection(
        "stops", orders(),
        [&target](ConfigSeed::Connection& c) {
            c.odbc = target;
            c.oldMessages = 2;
            c.oldFolder = "Archive";
        },
        8);
    const auto ordersIn = [&](const QString& sql) {
        std::multiset<int> numbers;
        OdbcConnection db;
        if (!db.open(target).ok())
            return numbers;
        OdbcStatement rows(db);
        if (rows.execute(sql).ok()) {
            while (rows.fetch().valueOr(false))
                numbers.insert(rows.text(1).valueOr(QString()).toInt());
        }
        return numbers;
    };
    const auto moved = [&] {
        std::set<int> numbers;
        for (const QString& id : s_mail->messageIds(user, "Archive").valueOr({}))
            numbers.insert(id.section('-', 1, 1).section('@', 0, 0).toInt());
        return numbers;
    };
    std::mt19937 random(20261214);
    std::set<int> movedWithoutRow;
    int cutRuns = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const auto how = trial % 2 == 0 ? PostgresServer::Shutdown::Fast : PostgresServer::Shutdown::Immediate;
        const int delayMs = std::uniform_int_distribution<int>(0, 200)(random);
        m_runs.StartRun(-1);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        postgres.stop(how);
        m_runs.WaitForRunEnd();
        cutRuns += m_runs.connectionFailed() ? 1 : 0;
        ASSERT_TRUE(postgres.resume()) << postgres.error().toStdString();
        const std::multiset<int> rows = ordersIn("SELECT order_number FROM orders");
        for (const int number : moved()) {
            if (rows.count(number) == 0)
                movedWithoutRow.insert(number);
        }
        ASSERT_TRUE(s_mail->addMessages(user, "INBOX", orders()).ok());
    }
    for (int run = 0; run < 5 && s_mail->messageCount(user, "INBOX").valueOr(-1) != 0; ++run) {
        m_runs.StartRun(-1);
        m_runs.WaitForRunEnd();
    }
    const std::multiset<int> rows = ordersIn("SELECT order_number FROM orders");
    int lost = 0;
    for (int number = 1000; number < next; ++number)
        lost += rows.count(number) == 0 ? 1 : 0;
    const long long duplicates = static_cast<long long>(rows.size()) - (next - 1000 - lost);
    std::printf("PostgreSQL stopped in %d runs (move mode, %d of them cut off): messages %d, rows %zu, lost %d, moved "
                "without a row %d, duplicates %lld\n",
                trials, cutRuns, next - 1000, rows.size(), lost, int(movedWithoutRow.size()), duplicates);
    EXPECT_TRUE(movedWithoutRow.empty());
    EXPECT_EQ(lost, 0) << m_ui.lines().join('\n').toStdString();
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 0);
    EXPECT_EQ(s_mail->messageCount(user, "Archive").valueOr(-1), next - 1000);
}

// A target server frozen mid-run (SIGSTOP: its kernel still accepts and acknowledges) would hold the
// INSERT for ever; past DBDEADLINE the watchdog drops the connection, the run logs it and goes on with the
// next connection. The server is thawed after 120 s at the latest, so that a hang ends the test too.
TEST_F(RunControlTest, AFrozenTargetEndsItsConnectionAndTheNextOneRuns)
{
    PostgresServer postgres;
    ASSERT_TRUE(postgres.start()) << postgres.error().toStdString();
    const QString frozenTarget = postgres.odbcConnectString();
    ASSERT_TRUE(SqlProbe::execute(frozenTarget, "CREATE TABLE orders (order_number INTEGER)").ok());
    appSettings().change([](SettingsValues& values) { values.m_nDbDeadlineSeconds = 2; });
    const QString frozenUser = addConnection("frozen", {orderMessage(41), orderMessage(42), orderMessage(43)},
                                             [&frozenTarget](ConfigSeed::Connection& c) {
                                                 c.odbc = frozenTarget;
                                                 c.oldMessages = 1;
                                             });
    addConnection("next", {orderMessage(44)});

    std::mutex mutex;
    std::condition_variable ended;
    bool runEnded = false;
    m_ui.onLine = [&](const QString& line) {
        if (line.contains("#1422 ") && line.contains("Order 41"))
            postgres.freeze(true);
    };
    std::thread thaw([&] {
        std::unique_lock lock(mutex);
        ended.wait_for(lock, std::chrono::seconds(120), [&] { return runEnded; });
        postgres.freeze(false);
    });
    const auto started = std::chrono::steady_clock::now();
    m_runs.StartRun(-1);
    m_runs.WaitForRunEnd();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    {
        std::lock_guard lock(mutex);
        runEnded = true;
    }
    ended.notify_one();
    thaw.join();

    const QString lines = m_ui.lines().join('\n');
    EXPECT_LT(seconds.count(), 60) << lines.toStdString();
    EXPECT_EQ(m_ui.count("The database did not answer within 7 s; the connection was dropped."), 1) << lines.toStdString();
    EXPECT_EQ(m_ui.count("The target database did not answer within its deadline"), 1) << lines.toStdString();
    EXPECT_EQ(rows(), 1) << "the next connection ran";
    EXPECT_EQ(SqlProbe::scalar(frozenTarget, "SELECT COUNT(*) FROM orders"), 1);
    EXPECT_EQ(s_mail->messageCount(frozenUser, "INBOX").valueOr(-1), 2) << "only the imported one is deleted";
}

}  // namespace
