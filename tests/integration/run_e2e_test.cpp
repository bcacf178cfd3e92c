// The real program in command-line mode against a private Dovecot and real SQLite targets.

#include "app/ComputerName.h"
#include "mail/GMimeInit.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"
#include "support/CoreApplication.h"
#include "support/DovecotServer.h"
#include "support/LoopbackPorts.h"
#include "support/PostgresServer.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "tools/ConfigSeed.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>


#include <functional>
#include <iostream>
#include <random>
#include <memory>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray orderMessage(int number, const QByteArray& from = "Shop <shop@webshop.example>")
{
    return "From: " + from + "\r\nTo: orders@demo.example\r\nSubject: Order " + QByteArray::number(number)
           + "\r\nMessage-ID: <order-" + QByteArray::number(number) + "@webshop.example>\r\n"
           + "Date: Mon, 7 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
           + "Order number: " + QByteArray::number(number) + "\r\nCustomer: Jürgen Weiß\r\n";
}

// One test's private world: XDG home, test language file, configuration database, SQLite target.
class RunEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        InitMailLibrary();
        s_mail = std::make_unique<DovecotServer>();
        const Status started = s_mail->start();
        s_startError = started.error();
        if (!started)
            s_mail.reset();
    }
    static void TearDownTestSuite() { s_mail.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_mail) << s_startError.toStdString();
        ASSERT_TRUE(writeTestLanguageFile(m_home.resDir() + "/english.lang"));
        m_home.writeFile("config/Dravik/Tavrolin/config.ini",
                         ("[CONFIG]\nTLSCAFILE=" + s_mail->caFile() + "\n").toUtf8());
        const Status opened = ConfigSeed::OpenDatabase(m_config, dataFolder());
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
        m_target = SqlProbe::sqliteConnectString(m_home.path() + "/target.db");
        ASSERT_TRUE(SqlProbe::execute(m_target, "CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                "order_number INTEGER, customer VARCHAR(100), mime BLOB)")
                        .ok());
    }
    void TearDown() override { m_config.close(); }

    QString dataFolder() const { return m_home.dataHome() + "/Dravik Tavrolin/"; }

    // A new mailbox user holding the messages.
    QString mailbox(const QList<QByteArray>& messages, const QString& flags = {})
    {
        const QString user = QStringLiteral("user%1").arg(++s_users);
        EXPECT_TRUE(s_mail->addUser(user, "pw-" + user).ok());
        if (!messages.isEmpty()) {
            EXPECT_TRUE(s_mail->addMessages(user, "INBOX", messages, flags).ok());
        }
        return user;
    }

    int account(const QString& user, int serverType, const QString& password = {}, int maxMessages = 2)
    {
        ConfigSeed::Account account;
        account.email = user + "@demo.example";
        account.serverType = serverType;
        account.host = s_mail->host();
        const quint16 ports[] = {s_mail->imapPort(), s_mail->imapsPort(), s_mail->imapPort(), s_mail->pop3Port(),
                                 s_mail->pop3sPort()};
        account.port = ports[serverType];
        account.user = user;
        account.password = password.isEmpty() ? "pw-" + user : password;
        account.maxMessages = maxMessages;
        const Result<int> id = ConfigSeed::AddAccount(m_config, account);
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return id.valueOr(-1);
    }

    int connection(const QString& name, int accountId, const std::function<void(ConfigSeed::Connection&)>& adjust = {})
    {
        ConfigSeed::Connection connection;
        connection.name = name;
        connection.accountId = accountId;
        connection.odbc = m_target;
        connection.table = "orders";
        connection.fields = {{"order_number", 1000, "Order number:", {}}, {"customer", 1000, "Customer:", {}},
                             {"mime", 2000, {}, {}}};
        if (adjust)
            adjust(connection);
        const Result<int> id = ConfigSeed::AddConnection(m_config, connection);
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return id.valueOr(-1);
    }

    // The exit code; inChild runs in the child before the program starts.
    int run(const QStringList& arguments = {"/silent"}, const std::function<void()>& inChild = {})
    {
        QProcess process;
        if (inChild)
            process.setChildProcessModifier(inChild);
        process.start(QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), arguments);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return -100;
        }
        return process.exitCode();
    }

    QString log() const
    {
        QFile file(dataFolder() + "logs/" + GetComputerNameString() + "/" + QDate::currentDate().toString("yyyy-MM-dd")
                   + ".txt");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    long long targetRows() const { return SqlProbe::scalar(m_target, "SELECT COUNT(*) FROM orders"); }
    long long journalCount(int connectionId) const
    {
        return SqlProbe::scalar(SqlProbe::sqliteConnectString(dataFolder() + "tavrolin.db"),
                                QStringLiteral("SELECT COUNT(*) FROM TAVROLIN_EML WHERE CONID=%1 AND RECORDS=1")
                                    .arg(connectionId));
    }
    QList<QByteArray> emlFiles() const
    {
        QList<QByteArray> files;
        QDirIterator it(dataFolder() + "eml", {"*.eml"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                files << file.readAll();
        }
        return files;
    }

    static std::unique_ptr<DovecotServer> s_mail;
    static QString s_startError;
    static int s_users;
    TempHome m_home;
    ConfigDatabase m_config;
    QString m_target;
};

std::unique_ptr<DovecotServer> RunEndToEnd::s_mail;
QString RunEndToEnd::s_startError;
int RunEndToEnd::s_users = 0;

TEST_F(RunEndToEnd, EveryServerTypeImportsOnceAndKeepsExactCopies)
{
    const char* names[] = {"IMAP plain", "IMAP TLS", "IMAP STARTTLS", "POP3 plain", "POP3 TLS"};
    const QList<QByteArray> messages = {orderMessage(101), orderMessage(102), orderMessage(103)};
    QList<int> connections;
    for (int type = 0; type <= 4; ++type)
        connections << connection(names[type], account(mailbox(messages), type));

    ASSERT_EQ(run(), 0);
    EXPECT_EQ(targetRows(), 15) << log().toStdString();
    for (int type = 0; type <= 4; ++type) {
        SCOPED_TRACE(names[type]);
        EXPECT_EQ(journalCount(connections[type]), 3);
    }
    const auto rows = SqlProbe::rows(m_target, "SELECT order_number, customer FROM orders ORDER BY id");
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows->first(), (QStringList{"101", QStringLiteral("Jürgen Weiß")}));
    EXPECT_EQ(SqlProbe::scalar(m_target, "SELECT COUNT(*) FROM orders WHERE length(mime) > 200"), 15);

    const QList<QByteArray> copies = emlFiles();
    EXPECT_EQ(copies.size(), 15);
    for (const QByteArray& copy : copies)
        EXPECT_TRUE(messages.contains(copy)) << copy.left(200).toStdString();
    EXPECT_TRUE(log().contains("3 #1406 ")) << log().toStdString();
    EXPECT_FALSE(log().contains("#1423") || log().contains("#1424")) << "a header reported missing";

    ASSERT_EQ(run(), 0);
    EXPECT_EQ(targetRows(), 15);
    EXPECT_EQ(emlFiles().size(), 15);
    EXPECT_EQ(log().count("\n") > 0 && log().contains(" 0 #1431\n"), true);
}

TEST_F(RunEndToEnd, ImapKeepDeleteAndMove)
{
    const QString keepUser = mailbox({orderMessage(201), orderMessage(202)});
    connection("keep", account(keepUser, 0));
    // Another client's message already marked deleted comes first; it must survive our expunge.
    const QString deleteUser = mailbox({orderMessage(299)}, "T");
    s_mail->addMessages(deleteUser, "INBOX", {orderMessage(211), orderMessage(212), orderMessage(213)});
    connection("delete", account(deleteUser, 0), [](auto& c) { c.oldMessages = 1; });
    const QString moveUser = mailbox({orderMessage(221), orderMessage(222)});
    connection("move", account(moveUser, 0), [](auto& c) {
        c.oldMessages = 2;
        c.oldFolder = "Archive";
    });

    ASSERT_EQ(run(), 0);
    EXPECT_EQ(targetRows(), 7) << log().toStdString();
    EXPECT_EQ(s_mail->messageCount(keepUser, "INBOX").valueOr(-1), 2);
    EXPECT_TRUE(s_mail->flags(keepUser, "INBOX", 1).valueOr({}).contains("\\Seen"));
    EXPECT_FALSE(s_mail->flags(keepUser, "INBOX", 1).valueOr({}).contains("\\Deleted"));
    EXPECT_EQ(s_mail->messageCount(deleteUser, "INBOX").valueOr(-1), 1);
    EXPECT_TRUE(s_mail->flags(deleteUser, "INBOX", 1).valueOr({}).contains("\\Deleted"));
    EXPECT_TRUE(s_mail->mailboxes(moveUser).valueOr({}).contains("Archive"));
    EXPECT_EQ(s_mail->messageCount(moveUser, "Archive").valueOr(-1), 2);
    EXPECT_EQ(s_mail->messageCount(moveUser, "INBOX").valueOr(-1), 0);
    EXPECT_TRUE(log().contains("#1409 Archive"));
    EXPECT_TRUE(log().contains("#1413"));
}

TEST_F(RunEndToEnd, Pop3DeletesOnlyWhatItImported)
{
    const QString user = mailbox({orderMessage(301), orderMessage(302, "Other <other@example.org>"), orderMessage(303)});
    connection("pop3 delete", account(user, 3), [](auto& c) {
        c.oldMessages = 1;
        c.senders = "webshop";
    });
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(targetRows(), 2) << log().toStdString();
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 1);  // the rejected one stays
    EXPECT_TRUE(log().contains("#1438 2")) << log().toStdString();
}

TEST_F(RunEndToEnd, FilterRejectsSomeMessages)
{
    const QString user = mailbox({orderMessage(401), orderMessage(402, "Spam <spam@junk.example>"), orderMessage(403)});
    const int id = connection("filtered", account(user, 0), [](auto& c) {
        c.senders = "*; WEBSHOP ;";
        c.ignores = "403";
    });
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(SqlProbe::rows(m_target, "SELECT order_number FROM orders").valueOr({}),
              (QList<QStringList>{{"401"}}));
    EXPECT_EQ(journalCount(id), 1);
}

TEST_F(RunEndToEnd, ConnectionIdSelectsOneAndDisabledOnesDoNotRun)
{
    const int first = connection("first", account(mailbox({orderMessage(501)}), 0));
    const int second = connection("second", account(mailbox({orderMessage(502)}), 0));
    const int disabled = connection("disabled", account(mailbox({orderMessage(503)}), 0),
                                    [](auto& c) { c.enabled = false; });
    ASSERT_EQ(run({"/silent", QStringLiteral("/conid=%1").arg(second)}), 0);
    EXPECT_EQ(SqlProbe::rows(m_target, "SELECT order_number FROM orders").valueOr({}), (QList<QStringList>{{"502"}}));
    EXPECT_EQ(journalCount(first), 0);

    ASSERT_EQ(run({"/silent", QStringLiteral("/conid=%1").arg(disabled)}), 0);
    EXPECT_TRUE(log().contains("#1402 disabled\n"));
    EXPECT_TRUE(log().contains("#1441\n"));
    EXPECT_EQ(targetRows(), 1);

    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(log().contains("#1450 disabled\n"));
    EXPECT_EQ(targetRows(), 2);
}

TEST_F(RunEndToEnd, FailuresAreLoggedAndTheNextConnectionStillRuns)
{
    connection("a wrong password", account(mailbox({orderMessage(601)}), 0, "not-the-password"));
    ConfigSeed::Account closed;
    closed.email = "closed@demo.example";
    closed.host = "127.0.0.1";
    closed.port = freeLoopbackPort();
    closed.user = "nobody";
    closed.password = "x";
    connection("b closed port", ConfigSeed::AddAccount(m_config, closed).valueOr(-1));
    const int missingTable = connection("c missing table", account(mailbox({orderMessage(603)}), 3));
    const int unreachable = connection("c unreachable target", account(mailbox({orderMessage(605)}), 0));
    connection("d good", account(mailbox({orderMessage(604)}), 4));
    // After the connections were made, one table goes away and one database cannot be reached.
    ASSERT_TRUE(SqlProbe::execute(SqlProbe::sqliteConnectString(dataFolder() + "tavrolin.db"),
                                  QStringLiteral("UPDATE TAVROLIN_CONNECTS SET [TABLE]='vanished' WHERE ID=%1")
                                      .arg(missingTable))
                    .ok());
    SetConnectionOdbc(unreachable,
                      QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=x;Uid=u;"
                                     "Pwd=target-secret;")
                          .arg(freeLoopbackPort()),
                      m_config);

    ASSERT_EQ(run(), 3);  // the good connection ran, the others failed
    const QString text = log();
    EXPECT_TRUE(text.contains("At least one connection failed; see the activity log.\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("#1410 Authentication failed.")) << text.toStdString();
    EXPECT_TRUE(text.contains("#1414 Invalid hostname or port.")) << text.toStdString();
    EXPECT_EQ(text.count("#1440 "), 2) << text.toStdString();
    EXPECT_EQ(SqlProbe::rows(m_target, "SELECT order_number FROM orders").valueOr({}), (QList<QStringList>{{"604"}}));
    EXPECT_FALSE(text.contains("pw-user")) << "a password reached the log";
    EXPECT_FALSE(text.contains("target-secret")) << "a password reached the log";
}

TEST_F(RunEndToEnd, AnSqliteTargetThatWasMovedAwayIsNotCreatedAgain)
{
    const QString path = m_home.path() + "/moved.db";
    const QString target = SqlProbe::sqliteConnectString(path);
    ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)").ok());
    connection("moved target", account(mailbox({orderMessage(701)}), 0), [&target](ConfigSeed::Connection& c) {
        c.odbc = target;
        c.fields = {{"order_number", 1000, "Order number:", {}}};
    });
    ASSERT_TRUE(QFile::remove(path));

    run();
    const QString text = log();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(text.contains("#1440 ") && text.contains("the database file does not exist: " + path))
        << text.toStdString();
}

TEST_F(RunEndToEnd, AFullDiskFailsTheRunAndKeepsTheMessages)
{
    QByteArray large = orderMessage(701);
    large += QByteArray(600 * 1024, 'z') + "\r\n";
    const QString user = mailbox({large, orderMessage(702)});
    connection("full disk", account(user, 3), [](ConfigSeed::Connection& c) { c.oldMessages = 1; });

    // No file may grow past 256 KiB: the large message's copy cannot be written, as on a full disk.
    const int code = run({"/silent"}, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(code, 3) << log().toStdString();
    const QString text = log();
    EXPECT_TRUE(text.contains("ERROR: Cannot save .eml to:")) << text.toStdString();
    EXPECT_TRUE(text.contains("At least one connection failed; see the activity log.\n")) << text.toStdString();
    EXPECT_EQ(SqlProbe::rows(m_target, "SELECT order_number FROM orders").valueOr({}), (QList<QStringList>{{"702"}}));
    // Only what was imported is deleted: the next run with room imports the large one.
    ASSERT_EQ(run(), 0) << log().toStdString();
    EXPECT_EQ(targetRows(), 2);
}

// The rejected message is the middle one of a group: the others are imported, it fails alone, and its
// retries reuse its journal row and copy.
TEST_F(RunEndToEnd, ARejectedMessageFailsAloneAndIsRetriedOnItsOwnJournalRowAndCopy)
{
    connection("rejecting target", account(mailbox({orderMessage(801), orderMessage(802), orderMessage(803)}), 0, {}, 10));
    ASSERT_TRUE(SqlProbe::execute(m_target, "CREATE TRIGGER reject BEFORE INSERT ON orders WHEN NEW.order_number = 802 "
                                            "BEGIN SELECT RAISE(ABORT, 'rejected'); END")
                    .ok());
    const QString journal = SqlProbe::sqliteConnectString(dataFolder() + "tavrolin.db");
    for (int attempt = 0; attempt < 3; ++attempt)
        ASSERT_EQ(run(), 3) << log().toStdString();
    EXPECT_EQ(targetRows(), 2);
    EXPECT_EQ(SqlProbe::scalar(m_target, "SELECT COUNT(*) FROM orders WHERE order_number IN (801, 803)"), 2);
    EXPECT_EQ(log().count(" #1420 "), 3) << log().toStdString();  // once a run
    EXPECT_EQ(SqlProbe::scalar(journal, "SELECT COUNT(*) FROM TAVROLIN_EML"), 3);
    EXPECT_EQ(SqlProbe::scalar(journal, "SELECT COUNT(*) FROM TAVROLIN_EML WHERE RECORDS = 0"), 1);
    EXPECT_EQ(emlFiles().size(), 3);

    ASSERT_TRUE(SqlProbe::execute(m_target, "DROP TRIGGER reject").ok());
    ASSERT_EQ(run(), 0) << log().toStdString();
    EXPECT_EQ(targetRows(), 3);
    EXPECT_EQ(SqlProbe::scalar(journal, "SELECT COUNT(*) FROM TAVROLIN_EML WHERE RECORDS = 1"), 3);
    EXPECT_EQ(SqlProbe::scalar(journal, "SELECT COUNT(*) FROM TAVROLIN_EML"), 3);
    EXPECT_EQ(emlFiles().size(), 3);
}

// The importer dies (SIGXFSZ) while it writes the copy of the third message, after the first two were
// imported; a twin of the first (its Message-ID, another body) arrives before the next run.
TEST_F(RunEndToEnd, AKilledRunLeavesItsPendingStepsToTheNextRun)
{
    struct Case
    {
        const char* name;
        int serverType;
        int oldMessages;
    };
    const Case cases[] = {{"POP3 delete", 3, 1}, {"IMAP delete", 0, 1}, {"IMAP move", 0, 2}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QByteArray large = orderMessage(903);
        large += QByteArray(2 * 1024 * 1024, 'z') + "\r\n";
        const QString user = mailbox({orderMessage(901), orderMessage(902), large});
        // A target of its own, far below the file size limit.
        const QString target = SqlProbe::sqliteConnectString(m_home.path() + "/" + user + ".db");
        ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)").ok());
        const int id = connection(test.name, account(user, test.serverType), [&](ConfigSeed::Connection& c) {
            c.odbc = target;
            c.fields = {{"order_number", 1000, "Order number:", {}}};
            c.oldMessages = test.oldMessages;
            c.oldFolder = "Archive";
        });
        const auto targetRows = [&target] { return SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders"); };
        const QStringList only{"/silent", QStringLiteral("/conid=%1").arg(id)};
        run(only, [] {
            const rlimit limit{1024 * 1024, 1024 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        ASSERT_EQ(targetRows(), 2) << log().toStdString();
        ASSERT_TRUE(s_mail->addMessage(user, "INBOX", QByteArray(orderMessage(901)).replace("Order number: 901", "Twin")).ok());

        ASSERT_EQ(run(only), 0) << log().toStdString();
        EXPECT_EQ(targetRows(), 3);
        EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 1) << "only the twin that was never imported stays";
        if (test.oldMessages == 2) {
            EXPECT_EQ(s_mail->messageCount(user, "Archive").valueOr(-1), 3);
        }
        // The killed run's temporary copy is gone; the finished copies stay.
        QDirIterator temps(dataFolder() + "eml", {".eml-*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        EXPECT_FALSE(temps.hasNext()) << temps.next().toStdString();
        EXPECT_TRUE(log().contains("Removed 1 temporary .eml file(s) of an interrupted run.")) << log().toStdString();
    }
}

TEST_F(RunEndToEnd, AConnectionSwitchedFromKeepToDeleteKeepsItsHistory)
{
    const QString user = mailbox({orderMessage(951), orderMessage(952)});
    const int id = connection("keep, then delete", account(user, 0));
    ASSERT_EQ(run(), 0);
    ASSERT_TRUE(SqlProbe::execute(SqlProbe::sqliteConnectString(dataFolder() + "tavrolin.db"),
                                  QStringLiteral("UPDATE TAVROLIN_CONNECTS SET OLDMSG = 1 WHERE ID = %1").arg(id))
                    .ok());
    ASSERT_TRUE(s_mail->addMessage(user, "INBOX", orderMessage(953)).ok());
    ASSERT_EQ(run(), 0) << log().toStdString();
    EXPECT_EQ(targetRows(), 3);
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 2);
}

// A seeded fault-injection smoke run: the importer is killed (SIGKILL) at random moments of runs in
// delete, move and keep modes, over IMAP and POP3 (which cannot move), into SQLite and PostgreSQL targets,
// then run cleanly until nothing is left. Checked by content (each order number, cut from the body, must
// be in the target): 0 lost, none left on the server in delete and move modes, no temporary copy stays,
// and duplicates (a kill between the target's commit and the journal's count) stay rare.
TEST_F(RunEndToEnd, KilledAtRandomMomentsNothingIsLostOrLeftBehind)
{
    constexpr int kMessages = 40;
    // scripts/stress asks for more.
    const int kKillsPerMode = qEnvironmentVariableIsSet("TAVROLIN_KILLS_PER_MODE")
        ? std::max(1, qEnvironmentVariableIntValue("TAVROLIN_KILLS_PER_MODE"))
        : 30;
    PostgresServer postgres;
    ASSERT_TRUE(postgres.start()) << postgres.error().toStdString();
    std::mt19937 random(20261213);
    struct Mode
    {
        const char* name;
        int serverType;
        bool postgresTarget;
        int oldMessages;
    };
    const Mode modes[] = {{"IMAP SQLite delete", 0, false, 1}, {"IMAP SQLite move", 0, false, 2},
                          {"IMAP SQLite keep", 0, false, 0},   {"POP3 SQLite delete", 3, false, 1},
                          {"POP3 SQLite keep", 3, false, 0},   {"IMAP PostgreSQL delete", 0, true, 1},
                          {"IMAP PostgreSQL move", 0, true, 2}, {"POP3 PostgreSQL delete", 3, true, 1}};
    int kills = 0;
    long long duplicates = 0;
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        const int base = int(&mode - modes + 1) * 1000;
        QList<QByteArray> messages;
        for (int i = 1; i <= kMessages; ++i)
            messages << orderMessage(base + i);
        const QString user = mailbox(messages);
        const QString table = "orders_" + user;
        const QString target = mode.postgresTarget ? postgres.odbcConnectString()
                                                   : SqlProbe::sqliteConnectString(m_home.path() + "/" + user + ".db");
        ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE " + table + " (order_number INTEGER)").ok());
        const int id = connection(mode.name, account(user, mode.serverType, {}, 5), [&](ConfigSeed::Connection& c) {
            c.odbc = target;
            c.table = table;
            c.fields = {{"order_number", 1000, "Order number:", {}}};
            c.oldMessages = mode.oldMessages;
            c.oldFolder = "Archive";
        });
        const QStringList only{"/silent", QStringLiteral("/conid=%1").arg(id)};
        int modeKills = 0;
        for (int k = 0; k < kKillsPerMode; ++k) {
            QProcess process;
            process.start(QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), only);
            ASSERT_TRUE(process.waitForStarted());
            QThread::msleep(std::uniform_int_distribution<int>(20, 400)(random));
            if (process.state() == QProcess::Running) {
                ::kill(pid_t(process.processId()), SIGKILL);
                ++modeKills;
            }
            process.waitForFinished();
        }
        kills += modeKills;
        for (int clean = 0; clean < 3; ++clean)
            ASSERT_EQ(run(only), 0) << log().toStdString();
        const long long rows = SqlProbe::scalar(target, "SELECT COUNT(*) FROM " + table);
        const long long present = SqlProbe::scalar(
            target, QStringLiteral("SELECT COUNT(DISTINCT order_number) FROM %1 WHERE order_number BETWEEN %2 AND %3")
                        .arg(table)
                        .arg(base + 1)
                        .arg(base + kMessages));
        EXPECT_EQ(present, kMessages) << "lost";
        const long long modeDuplicates = rows - SqlProbe::scalar(target, "SELECT COUNT(DISTINCT order_number) FROM " + table);
        duplicates += modeDuplicates;
        const int left = s_mail->messageCount(user, "INBOX").valueOr(-1);
        if (mode.oldMessages != 0) {
            EXPECT_EQ(left, 0) << "left behind";
        }
        // A kill between COPY and the expunge leaves a message in both folders; the next run copies it again.
        const int moved = mode.oldMessages == 2 ? s_mail->messageCount(user, "Archive").valueOr(-1) : 0;
        if (mode.oldMessages == 2) {
            EXPECT_GE(moved, kMessages) << "not moved";
        }
        std::cout << mode.name << ": kills " << modeKills << ", rows " << rows << ", duplicates " << modeDuplicates
                  << ", lost " << kMessages - present << ", left on the server " << left;
        if (mode.oldMessages == 2)
            std::cout << ", in the move folder " << moved;
        std::cout << "\n";
    }
    QDirIterator temps(dataFolder() + "eml", {".eml-*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int strays = 0;
    for (; temps.hasNext(); temps.next())
        ++strays;
    EXPECT_EQ(strays, 0) << "stray temporary copies";
    std::cout << "kills " << kills << ", duplicates " << duplicates << ", stray temporary files " << strays << "\n";
    // A kill can duplicate at most the one message between its target commit and its count. The rate (at most
    // 8.6 per 100 kills) is checked where scripts/stress asks for many kills; the timing of the few kills of
    // every CI run varies too much with the machine's load for a rate.
    EXPECT_LE(duplicates, kills) << "more duplicates than kills";
    if (qEnvironmentVariableIsSet("TAVROLIN_KILLS_PER_MODE")) {
        EXPECT_LE(duplicates * 1000, 86 * kills) << "more than 8.6 duplicates per 100 kills";
    }
}

}  // namespace
