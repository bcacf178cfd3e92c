// The real program in command-line mode against a private Dovecot and real SQLite targets.

#include "app/ComputerName.h"
#include "db/OdbcConnection.h"
#include "engine/FieldRule.h"
#include "mail/GMimeInit.h"
#include "store/ConfigDatabase.h"
#include "store/ConfigSchema.h"
#include "store/ConnectionFields.h"
#include "support/CoreApplication.h"
#include "support/DovecotServer.h"
#include "support/FreezingRelay.h"
#include "support/LoopbackPorts.h"
#include "support/MariadbServer.h"
#include "support/NestedMessage.h"
#include "support/ParamName.h"
#include "support/PostgresServer.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "tools/ConfigSeed.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <utility>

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

enum class TargetKind { Sqlite, Postgres, Mariadb };

// A mode of the kill tests: the mail protocol, the target database and the step imported messages take.
struct KillMode
{
    const char* name;
    int serverType;
    TargetKind target;
    int oldMessages;
    bool withoutMove = false;  // the server moves with UID COPY and the delete mark

    bool imap() const { return serverType == 0; }
    bool moves() const { return oldMessages == 2; }
};

// A kill test's target table and the program's arguments for a run of its connection alone.
struct KillTarget
{
    QString odbc;
    QString table;
    int connectionId = -1;
    QStringList arguments;
};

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
    static void TearDownTestSuite()
    {
        s_mail.reset();
        s_mailWithoutMove.reset();
    }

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

    // From here on mailbox() and account() use a server like the first that does not offer MOVE.
    void useServerWithoutMove()
    {
        if (!s_mailWithoutMove) {
            s_mailWithoutMove = std::make_unique<DovecotServer>();
            s_mailWithoutMove->setImapCapability(kCapabilitiesWithoutMove);
            const Status started = s_mailWithoutMove->start();
            ASSERT_TRUE(started.ok()) << started.error().toStdString();
        }
        m_mail = s_mailWithoutMove.get();
    }

    // A new mailbox user holding the messages.
    QString mailbox(const QList<QByteArray>& messages, const QString& flags = {})
    {
        const QString user = QStringLiteral("user%1").arg(++s_users);
        EXPECT_TRUE(m_mail->addUser(user, "pw-" + user).ok());
        if (!messages.isEmpty()) {
            EXPECT_TRUE(m_mail->addMessages(user, "INBOX", messages, flags).ok());
        }
        return user;
    }

    // port: when not 0, in place of the server's own (a relay in front of it).
    int account(const QString& user, int serverType, const QString& password = {}, int maxMessages = 2,
                quint16 port = 0)
    {
        ConfigSeed::Account account;
        account.email = user + "@demo.example";
        account.serverType = serverType;
        account.host = m_mail->host();
        const quint16 ports[] = {m_mail->imapPort(), m_mail->imapsPort(), m_mail->imapPort(), m_mail->pop3Port(),
                                 m_mail->pop3sPort()};
        account.port = port ? port : ports[serverType];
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

    QString logPath() const
    {
        return dataFolder() + "logs/" + GetComputerNameString() + "/" + QDate::currentDate().toString("yyyy-MM-dd")
               + ".txt";
    }
    QString log() const
    {
        QFile file(logPath());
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

    // Dovecot's own list after the login, without MOVE.
    static constexpr const char* kCapabilitiesWithoutMove =
        "IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE SORT SORT=DISPLAY THREAD=REFERENCES THREAD=REFS "
        "THREAD=ORDEREDSUBJECT MULTIAPPEND URL-PARTIAL CATENATE UNSELECT CHILDREN NAMESPACE UIDPLUS LIST-EXTENDED "
        "I18NLEVEL=1 CONDSTORE QRESYNC ESEARCH ESORT SEARCHRES WITHIN CONTEXT=SEARCH LIST-STATUS BINARY "
        "SNIPPET=FUZZY PREVIEW=FUZZY PREVIEW STATUS=SIZE SAVEDATE LITERAL+ NOTIFY";

    // A kill test's connection into a table of the user's own, in an SQLite file of its own or in the
    // server database (serverOdbc), moving to "Archive" where the mode moves.
    std::optional<KillTarget> killTarget(const KillMode& mode, const QString& user, const QString& serverOdbc,
                                         int batchSize, const QString& columns,
                                         const std::vector<ConfigSeed::Field>& fields)
    {
        KillTarget target;
        target.table = "orders_" + user;
        target.odbc = mode.target != TargetKind::Sqlite ? serverOdbc
                                          : SqlProbe::sqliteConnectString(m_home.path() + "/" + user + ".db");
        const Status made =
            SqlProbe::execute(target.odbc, QStringLiteral("CREATE TABLE %1 (%2)").arg(target.table, columns));
        if (!made) {
            ADD_FAILURE() << made.error().toStdString();
            return std::nullopt;
        }
        target.connectionId =
            connection(mode.name, account(user, mode.serverType, {}, batchSize), [&](ConfigSeed::Connection& c) {
                c.odbc = target.odbc;
                c.table = target.table;
                c.fields = fields;
                c.oldMessages = mode.oldMessages;
                c.oldFolder = "Archive";
            });
        if (target.connectionId < 0)
            return std::nullopt;
        target.arguments = QStringList{"/silent", QStringLiteral("/conid=%1").arg(target.connectionId)};
        return target;
    }

    // Every message of the list is in the user's move folder, once; adds the tally to the report line.
    void expectMovedOnce(const QString& user, const QList<QByteArray>& messageIds) const
    {
        const Result<QStringList> moved = m_mail->messageIds(user, "Archive");
        ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
        QSet<QByteArray> there;
        for (const QString& messageId : moved.value())
            there.insert(messageId.toUtf8());
        int missing = 0;
        for (const QByteArray& messageId : messageIds)
            missing += there.contains(messageId) ? 0 : 1;
        EXPECT_EQ(missing, 0) << "not in the move folder";
        EXPECT_EQ(moved->size(), there.size()) << "copied into the move folder twice";
        std::cout << ", move folder: " << messageIds.size() - missing << " of " << messageIds.size() << " there, "
                  << moved->size() - there.size() << " extra copies";
    }

    // Temporary copies that killed runs left and no later run removed.
    int strayTemporaryCopies() const
    {
        QDirIterator temps(dataFolder() + "eml", {".eml-*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int strays = 0;
        for (; temps.hasNext(); temps.next())
            ++strays;
        return strays;
    }

    static std::unique_ptr<DovecotServer> s_mail;
    static std::unique_ptr<DovecotServer> s_mailWithoutMove;
    static QString s_startError;
    static int s_users;
    DovecotServer* m_mail = s_mail.get();
    TempHome m_home;
    ConfigDatabase m_config;
    QString m_target;
};

std::unique_ptr<DovecotServer> RunEndToEnd::s_mail;
std::unique_ptr<DovecotServer> RunEndToEnd::s_mailWithoutMove;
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
    EXPECT_TRUE(
        s_mail->addMessages(deleteUser, "INBOX", {orderMessage(211), orderMessage(212), orderMessage(213)}).ok());
    connection("delete", account(deleteUser, 0), [](auto& c) { c.oldMessages = 1; });
    const QString moveUser = mailbox({orderMessage(221), orderMessage(222)});
    connection("move", account(moveUser, 0), [](auto& c) {
        c.oldMessages = 2;
        c.oldFolder = "Archive";
    });

    // Blanks around the folder's name are not part of it, for the folder made and the move alike.
    const QString paddedUser = mailbox({orderMessage(231)});
    connection("move to a padded name", account(paddedUser, 0), [](auto& c) {
        c.oldMessages = 2;
        c.oldFolder = " Archive ";
    });

    ASSERT_EQ(run(), 0);
    EXPECT_EQ(targetRows(), 8) << log().toStdString();
    EXPECT_EQ(s_mail->messageCount(paddedUser, "Archive").valueOr(-1), 1);
    EXPECT_EQ(s_mail->messageCount(paddedUser, "INBOX").valueOr(-1), 0);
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

// A NUL in a UTF-8 message, which an IMAP server sends as 0x80, leaves its text UTF-8 in the row.
TEST_F(RunEndToEnd, ANulInUtf8TextKeepsItUtf8)
{
    const QByteArray message = orderMessage(121).replace("J\xC3\xBCrgen Wei\xC3\x9F",
                                                         "J\xC3\xBCrgen" + QByteArray(1, '\0') + " Wei\xC3\x9F");
    ASSERT_TRUE(message.contains('\0'));
    connection("imap", account(mailbox({message}), 0));
    connection("pop3", account(mailbox({message}), 3));
    ASSERT_EQ(run(), 0) << log().toStdString();
    EXPECT_EQ(SqlProbe::rows(m_target, "SELECT customer FROM orders").valueOr({}),
              (QList<QStringList>{{QStringLiteral("Jürgen Weiß")}, {QStringLiteral("Jürgen Weiß")}}));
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

// A connection row that cannot be read (a view over the table whose TEXT0 fails on that row alone) is a
// failure: it is logged, every other connection runs once, and the import exits 3, in a run of all
// connections and in a run of that one.
TEST_F(RunEndToEnd, AConnectionRowThatCannotBeReadIsLoggedAndTheRunExitsThree)
{
    connection("a good", account(mailbox({orderMessage(701)}), 0));
    const int unreadable = connection("b unreadable", account(mailbox({orderMessage(702)}), 0));
    connection("c good", account(mailbox({orderMessage(703)}), 0));
    QStringList columns;
    for (const QString& column : ConfigTableColumnNames("TAVROLIN_CONNECTS"))
        columns << (column == "TEXT0" ? QStringLiteral("CASE WHEN ID = %1 THEN abs(-9223372036854775807 - 1) ELSE "
                                                       "[TEXT0] END AS [TEXT0]")
                                            .arg(unreadable)
                                      : "[" + column + "]");
    const QString config = SqlProbe::sqliteConnectString(dataFolder() + "tavrolin.db");
    ASSERT_TRUE(SqlProbe::execute(config, "ALTER TABLE TAVROLIN_CONNECTS RENAME TO CONNECT_ROWS").ok());
    ASSERT_TRUE(SqlProbe::execute(config, "CREATE VIEW TAVROLIN_CONNECTS AS SELECT " + columns.join(", ")
                                              + " FROM CONNECT_ROWS")
                    .ok());

    EXPECT_EQ(run(), 3) << log().toStdString();
    EXPECT_EQ(log().count(" #1485 "), 1) << log().toStdString();
    EXPECT_EQ(log().count("integer overflow"), 1) << log().toStdString();
    EXPECT_EQ(log().count(" #1402 "), 2) << "each readable connection once: " << log().toStdString();
    EXPECT_EQ(SqlProbe::rows(m_target, "SELECT order_number FROM orders ORDER BY order_number").valueOr({}),
              (QList<QStringList>{{"701"}, {"703"}}));

    EXPECT_EQ(run({"/silent", QStringLiteral("/conid=%1").arg(unreadable)}), 3) << log().toStdString();
    EXPECT_EQ(log().count(" #1486 "), 1) << log().toStdString();
    EXPECT_EQ(log().count("integer overflow"), 2) << log().toStdString();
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
    EXPECT_TRUE(SetConnectionOdbc(unreachable,
                                  QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=x;Uid=u;"
                                                 "Pwd=target-secret;")
                                      .arg(freeLoopbackPort()),
                                  m_config)
                    .ok());

    ASSERT_EQ(run(), 3);  // the good connection ran, the others failed
    const QString text = log();
    EXPECT_TRUE(text.contains("At least one connection failed; see the activity log.\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("#1410 Authentication failed.")) << text.toStdString();
    EXPECT_TRUE(text.contains("#1414 #1366 Invalid hostname or port.")) << text.toStdString();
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

// Another process holds an SQLite target locked: the driver waits for a lock 100 s by default, at the
// open and at every statement. DBDEADLINE bounds each wait, and the connection ends with its one line.
TEST_F(RunEndToEnd, ALockedSqliteTargetEndsWithinItsDeadline)
{
    m_home.writeFile("config/Dravik/Tavrolin/config.ini",
                     ("[CONFIG]\nTLSCAFILE=" + s_mail->caFile() + "\nDBDEADLINE=3\n").toUtf8());
    const QString user = mailbox({orderMessage(1401)});
    connection("locked target", account(user, 0));
    OdbcConnection holder;
    ASSERT_TRUE(holder.open(m_target).ok());
    ASSERT_TRUE(holder.execute("BEGIN EXCLUSIVE").ok());

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run(), 3);
    EXPECT_LT(clock.elapsed(), 30000) << log().toStdString();
    const QString text = log();
    EXPECT_EQ(text.count("#1440 "), 1) << text.toStdString();
    EXPECT_TRUE(text.contains("database is locked")) << text.toStdString();
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), 1);

    ASSERT_TRUE(holder.execute("ROLLBACK").ok());
    holder.close();
    ASSERT_EQ(run(), 0) << log().toStdString();
    EXPECT_EQ(targetRows(), 1);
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

// Bad input amid good messages: it is logged and fails the run (exit code 3); a message that was not
// imported stays on the server with the flags it had, while its neighbours are imported and take their step.
struct BadInputCase
{
    const char* name;
    int serverType;
    int oldMessages;
    const char* oldFolder;
    QByteArray middle;     // the second of three messages
    rlim_t fileLimit;      // how large a file may grow; RLIM_INFINITY for no limit
    const char* logged;    // what the log says of it
    bool middleImported;
    int leftOnServer;
};

class BadInput : public RunEndToEnd, public ::testing::WithParamInterface<BadInputCase>
{
};

TEST_P(BadInput, IsLoggedFailsTheRunAndLeavesOnlyImportedMessagesChanged)
{
    const BadInputCase& c = GetParam();
    const QString user = mailbox({orderMessage(1401), c.middle, orderMessage(1403)});
    connection(c.name, account(user, c.serverType, {}, 10), [&c](ConfigSeed::Connection& connection) {
        connection.oldMessages = c.oldMessages;
        connection.oldFolder = c.oldFolder;
    });
    const rlim_t fileLimit = c.fileLimit;
    EXPECT_EQ(run({"/silent"},
                  [fileLimit] {
                      if (fileLimit == RLIM_INFINITY)
                          return;
                      ::signal(SIGXFSZ, SIG_IGN);
                      const rlimit limit{fileLimit, fileLimit};
                      ::setrlimit(RLIMIT_FSIZE, &limit);
                  }),
              3)
        << log().toStdString();
    const QString text = log();
    EXPECT_TRUE(text.contains(c.logged)) << text.toStdString();
    EXPECT_EQ(targetRows(), c.middleImported ? 3 : 2) << text.toStdString();
    EXPECT_EQ(s_mail->messageCount(user, "INBOX").valueOr(-1), c.leftOnServer);
    // POP3 leaves IMAP flags to the server (Dovecot sets \Seen at RETR).
    if (c.serverType == 3)
        return;
    const QStringList middle = s_mail->flags(user, "INBOX", 2).valueOr({"no such message"});
    EXPECT_EQ(middle.contains("\\Seen"), c.middleImported) << middle.join(' ').toStdString();
    EXPECT_FALSE(middle.contains("\\Deleted")) << middle.join(' ').toStdString();
    if (c.leftOnServer < 3)
        return;
    for (const quint32 uid : {1u, 3u})
        EXPECT_TRUE(s_mail->flags(user, "INBOX", uid).valueOr({}).contains("\\Seen")) << uid;
}

const QByteArray kOrderFields = "From: Shop <shop@webshop.example>\r\nTo: orders@demo.example\r\nSubject: Order 1402\r\n"
                                "Message-ID: <order-1402@webshop.example>\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadInputCase{"ImapSeventyLevelsDeep", 0, 1, "", nestedMessage(kOrderFields, 70, "Order number: 1402"),
                     RLIM_INFINITY, "ERROR: The message nests its parts deeper than 64 levels", false, 1},
        BadInputCase{"Pop3SeventyLevelsDeep", 3, 1, "", nestedMessage(kOrderFields, 70, "Order number: 1402"),
                     RLIM_INFINITY, "ERROR: The message nests its parts deeper than 64 levels", false, 1},
        // No file may grow past 256 KiB: the large message's copy cannot be written, as on a full disk.
        BadInputCase{"ImapCopyCannotBeWritten", 0, 0, "", orderMessage(1402) + QByteArray(600 * 1024, 'z') + "\r\n",
                     256 * 1024, "ERROR: Cannot save .eml to:", false, 3},
        // Dovecot refuses a folder name that begins with '~'.
        BadInputCase{"ImapRefusedMoveFolder", 0, 2, "~Archive", orderMessage(1402), RLIM_INFINITY,
                     "The server's answer to the folder's creation: CREATE failed: NO [CANNOT] Invalid mailbox name",
                     true, 3}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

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
    for (const QString& line : log().split('\n').filter(" #1420 "))
        EXPECT_TRUE(line.contains("Order 802") && line.contains("rejected")) << line.toStdString();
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

// The rejected message is in the first window of a batch of two: its group's commit runs while the second
// window is collected, fails, and is written again message by message; the second window's rows wait and
// are committed after it.
TEST_F(RunEndToEnd, ARejectedGroupCommittedWhileTheNextWindowIsCollectedFailsOnlyItsRow)
{
    QList<QByteArray> messages;
    for (int i = 1; i <= 20; ++i)
        messages << orderMessage(1000 + i);
    connection("rejecting target", account(mailbox(messages), 0, {}, 100));
    ASSERT_TRUE(SqlProbe::execute(m_target, "CREATE TRIGGER reject BEFORE INSERT ON orders WHEN NEW.order_number = 1005 "
                                            "BEGIN SELECT RAISE(ABORT, 'rejected'); END")
                    .ok());
    ASSERT_EQ(run(), 3) << log().toStdString();
    EXPECT_EQ(targetRows(), 19);
    EXPECT_EQ(SqlProbe::scalar(m_target, "SELECT COUNT(*) FROM orders WHERE order_number = 1005"), 0);
    EXPECT_EQ(log().count(" #1420 "), 1) << log().toStdString();
    EXPECT_EQ(log().count(" #1422 "), 19) << log().toStdString();
    const QString journal = SqlProbe::sqliteConnectString(dataFolder() + "tavrolin.db");
    EXPECT_EQ(SqlProbe::scalar(journal, "SELECT COUNT(*) FROM TAVROLIN_EML WHERE RECORDS = 1"), 19);
    EXPECT_EQ(SqlProbe::scalar(journal, "SELECT COUNT(*) FROM TAVROLIN_EML WHERE RECORDS = 0"), 1);
}

// A run killed after the target's commit and before the journal counted the rows: the journal rows are
// left uncounted (as such a kill leaves them). A map whose values identify the message (its MIME source or
// its .eml name) finds its row and records it without importing it again; a map without such a value
// imports it again, a duplicate but never a loss. Two different messages with the same mapped values both
// end in the target either way.
struct UncountedCase
{
    const char* name;
    std::vector<ConfigSeed::Field> fields;
    int rowsAfter;
    bool foundInTarget;
};

class RunEndToEndUncounted : public RunEndToEnd, public ::testing::WithParamInterface<UncountedCase>
{
};

TEST_P(RunEndToEndUncounted, AnUncountedRowIsFoundByTheValuesThatIdentifyAMessage)
{
    const UncountedCase& c = GetParam();
    ASSERT_TRUE(SqlProbe::execute(m_target, "ALTER TABLE orders ADD COLUMN eml VARCHAR(300)").ok());
    // Two messages with one order number: only their Message-IDs and sources differ.
    QByteArray twin = orderMessage(1501);
    twin.replace("<order-1501@", "<order-1501-twin@");
    const QString user = mailbox({orderMessage(1501), twin});
    connection("uncounted", account(user, 0, {}, 10), [&c](ConfigSeed::Connection& connection) {
        connection.fields = c.fields;
    });
    ASSERT_EQ(run(), 0) << log().toStdString();
    ASSERT_EQ(targetRows(), 2);
    const QString journal = SqlProbe::sqliteConnectString(dataFolder() + "tavrolin.db");
    ASSERT_TRUE(SqlProbe::execute(journal, "UPDATE TAVROLIN_EML SET RECORDS = 0").ok());

    ASSERT_EQ(run(), 0) << log().toStdString();
    EXPECT_EQ(targetRows(), c.rowsAfter) << log().toStdString();
    EXPECT_EQ(SqlProbe::scalar(m_target, "SELECT COUNT(DISTINCT order_number) FROM orders"), 1);
    EXPECT_EQ(log().count("in the target already"), c.foundInTarget ? 2 : 0) << log().toStdString();
    EXPECT_EQ(SqlProbe::scalar(journal, "SELECT COUNT(*) FROM TAVROLIN_EML WHERE RECORDS = 1"), 2);
    ASSERT_EQ(run(), 0) << log().toStdString();
    EXPECT_EQ(targetRows(), c.rowsAfter) << "counted now";
}

INSTANTIATE_TEST_SUITE_P(
    Maps, RunEndToEndUncounted,
    ::testing::Values(UncountedCase{"MimeSource", {{"order_number", 1000, "Order number:", {}}, {"mime", 2000, {}, {}}}, 2, true},
                      UncountedCase{"EmlName", {{"order_number", 1000, "Order number:", {}}, {"eml", 1000, "EML-Folder-Path:", {}}}, 2, true},
                      UncountedCase{"NothingIdentifying", {{"order_number", 1000, "Order number:", {}}}, 4, false}),
    [](const ::testing::TestParamInfo<UncountedCase>& info) { return std::string(info.param.name); });

// A PostgreSQL target's commits are marked with their transaction, so that where no column identifies a
// message the server still tells whether an uncounted try committed: a committed one is recorded and not
// imported again, one refused at its commit is imported, and a mark from another server is not trusted.
TEST_F(RunEndToEnd, APostgresTargetTellsWhetherAnUncountedCommitHappened)
{
    PostgresServer postgres;
    ASSERT_TRUE(postgres.start()) << postgres.error().toStdString();
    const QString odbc = postgres.odbcConnectString();
    ASSERT_TRUE(SqlProbe::execute(odbc, "CREATE TABLE marked_orders (order_number INTEGER)").ok());
    const auto rows = [&] { return SqlProbe::scalar(odbc, "SELECT COUNT(*) FROM marked_orders"); };
    QByteArray twin = orderMessage(1501);
    twin.replace("<order-1501@", "<order-1501-twin@");
    const QString user = mailbox({orderMessage(1501), twin});
    connection("marked", account(user, 0, {}, 10), [&](ConfigSeed::Connection& connection) {
        connection.odbc = odbc;
        connection.table = "marked_orders";
        connection.fields = {{"order_number", 1000, "Order number:", {}}};
    });
    const QString journal = SqlProbe::sqliteConnectString(dataFolder() + "tavrolin.db");
    const auto uncount = [&](const char* mark) {
        ASSERT_TRUE(SqlProbe::execute(journal, QStringLiteral("UPDATE TAVROLIN_EML SET RECORDS = 0, TEXT1 = %1").arg(mark))
                        .ok());
    };
    ASSERT_EQ(run(), 0) << log().toStdString();
    ASSERT_EQ(rows(), 2);

    uncount("TEXT1");
    ASSERT_EQ(run(), 0) << log().toStdString();
    EXPECT_EQ(rows(), 2) << log().toStdString();
    EXPECT_EQ(log().count("in the target already"), 2) << log().toStdString();
    EXPECT_EQ(SqlProbe::scalar(journal, "SELECT COUNT(*) FROM TAVROLIN_EML WHERE RECORDS = 1"), 2);

    uncount("replace(TEXT1, 'postgresql ', 'postgresql 1')");
    ASSERT_EQ(run(), 0) << log().toStdString();
    EXPECT_EQ(rows(), 4) << "imported again: a duplicate, never a loss";
    EXPECT_EQ(log().count("in the target already"), 2) << log().toStdString();

    // Refused at its commit: the journal keeps the mark of a transaction that did not commit.
    ASSERT_TRUE(SqlProbe::execute(odbc, "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                        "'BEGIN RAISE EXCEPTION ''refused at commit''; END'")
                    .ok());
    ASSERT_TRUE(SqlProbe::execute(odbc, "CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON marked_orders DEFERRABLE "
                                        "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse()")
                    .ok());
    ASSERT_TRUE(m_mail->addMessages(user, "INBOX", {orderMessage(1601)}).ok());
    EXPECT_NE(run(), 0) << log().toStdString();
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(SqlProbe::scalar(journal, "SELECT COUNT(*) FROM TAVROLIN_EML WHERE RECORDS = 0 AND TEXT1 LIKE 'postgresql %'"),
              1);
    ASSERT_TRUE(SqlProbe::execute(odbc, "DROP TRIGGER refuse ON marked_orders").ok());
    ASSERT_EQ(run(), 0) << log().toStdString();
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(SqlProbe::scalar(odbc, "SELECT COUNT(*) FROM marked_orders WHERE order_number = 1601"), 1);
    EXPECT_EQ(log().count("in the target already"), 2) << log().toStdString();
}

// A MariaDB target freezes (SIGSTOP) right after it received a group's COMMIT and stays frozen past
// DBDEADLINE; it resumes after the run, and the COMMIT takes effect then. The group's prepared transaction
// is named by its mark, so the next run records the rows it finds committed instead of importing them
// again, into a table where no column identifies a message. TAVROLIN_FROZEN_COMMIT_TRIALS repeats it
// (scripts/stress).
TEST_F(RunEndToEnd, AMariadbCommitFrozenPastTheDeadlineImportsEveryMessageOnce)
{
    const int trials = qEnvironmentVariableIsSet("TAVROLIN_FROZEN_COMMIT_TRIALS")
                           ? std::max(1, qEnvironmentVariableIntValue("TAVROLIN_FROZEN_COMMIT_TRIALS"))
                           : 1;
    constexpr int kMessages = 16;
    m_home.writeFile("config/Dravik/Tavrolin/config.ini",
                     ("[CONFIG]\nTLSCAFILE=" + s_mail->caFile() + "\nDBDEADLINE=2\n").toUtf8());
    MariadbServer mariadb;
    ASSERT_TRUE(mariadb.start()) << mariadb.error().toStdString();
    // A COMMIT sent as a query (a command byte 3 after the packet's four header bytes) or XA's.
    const auto isCommit = [](const QByteArray& bytes) {
        return bytes.contains("XA COMMIT") || bytes.mid(4).startsWith("\x03" "COMMIT");
    };
    FreezingRelay relay(quint16(mariadb.port()), isCommit, [&mariadb] { mariadb.freeze(true); });
    ASSERT_TRUE(relay.start());
    const QString direct = mariadb.odbcConnectString();
    const QString relayed = QString(direct).replace(QStringLiteral("Port=%1;").arg(mariadb.port()),
                                                    QStringLiteral("Port=%1;").arg(relay.port()));
    ASSERT_TRUE(SqlProbe::execute(direct, "CREATE TABLE frozen_orders (order_number INTEGER)").ok());
    long long duplicates = 0;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE(trial);
        const int first = 1701 + trial * kMessages;
        QList<QByteArray> messages;
        for (int i = 0; i < kMessages; ++i)
            messages << orderMessage(first + i);
        const QString user = mailbox(messages);
        const int id = connection(QStringLiteral("frozen %1").arg(trial), account(user, 0, {}, 100),
                                  [&](ConfigSeed::Connection& c) {
                                      c.odbc = relayed;
                                      c.table = "frozen_orders";
                                      c.fields = {{"order_number", 1000, "Order number:", {}}};
                                      c.oldMessages = 1;
                                  });
        const QStringList only{"/silent", QStringLiteral("/conid=%1").arg(id)};
        relay.rearm();
        EXPECT_EQ(run(only), 3) << log().toStdString();
        EXPECT_TRUE(relay.fired());
        mariadb.freeze(false);
        EXPECT_EQ(run(only), 0) << log().toStdString();
        const Result<QList<QStringList>> counts = SqlProbe::rows(
            direct, QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT order_number) FROM frozen_orders WHERE order_number "
                                   "BETWEEN %1 AND %2")
                        .arg(first)
                        .arg(first + kMessages - 1));
        ASSERT_TRUE(counts.ok() && !counts->isEmpty()) << counts.error().toStdString();
        EXPECT_EQ(counts->first().value(1).toInt(), kMessages) << "lost";
        duplicates += counts->first().value(0).toLongLong() - counts->first().value(1).toLongLong();
        EXPECT_EQ(m_mail->messageCount(user, "INBOX").valueOr(-1), 0);
    }
    EXPECT_EQ(duplicates, 0);
    std::cout << "frozen commits: " << trials << " trials, " << duplicates << " duplicate rows" << std::endl;
}

// A MariaDB target is killed (SIGKILL) once a group's XA PREPARE reached it, and started again after the
// run. Whether the server prepared the group or not, the next run finds out through the mark the journal
// took before the prepare: it commits a prepared group and counts it, or imports the group again. Every
// row is in the target once, and no transaction stays prepared.
TEST_F(RunEndToEnd, AMariadbTargetKilledAtAPrepareLeavesEveryMessageOnceAndNothingPrepared)
{
    constexpr int kMessages = 16;
    m_home.writeFile("config/Dravik/Tavrolin/config.ini",
                     ("[CONFIG]\nTLSCAFILE=" + s_mail->caFile() + "\nDBDEADLINE=2\n").toUtf8());
    MariadbServer mariadb;
    ASSERT_TRUE(mariadb.start()) << mariadb.error().toStdString();
    FreezingRelay relay(
        quint16(mariadb.port()), [](const QByteArray& bytes) { return bytes.contains("XA PREPARE"); },
        [&mariadb] { mariadb.kill(); });
    ASSERT_TRUE(relay.start());
    const QString direct = mariadb.odbcConnectString();
    const QString relayed = QString(direct).replace(QStringLiteral("Port=%1;").arg(mariadb.port()),
                                                    QStringLiteral("Port=%1;").arg(relay.port()));
    ASSERT_TRUE(SqlProbe::execute(direct, "CREATE TABLE killed_orders (order_number INTEGER)").ok());
    QList<QByteArray> messages;
    for (int i = 0; i < kMessages; ++i)
        messages << orderMessage(1801 + i);
    const QString user = mailbox(messages);
    const int id = connection(QStringLiteral("killed"), account(user, 0, {}, 100), [&](ConfigSeed::Connection& c) {
        c.odbc = relayed;
        c.table = "killed_orders";
        c.fields = {{"order_number", 1000, "Order number:", {}}};
        c.oldMessages = 1;
    });
    const QStringList only{"/silent", QStringLiteral("/conid=%1").arg(id)};
    EXPECT_EQ(run(only), 3) << log().toStdString();
    EXPECT_TRUE(relay.fired());
    ASSERT_TRUE(mariadb.resume()) << mariadb.error().toStdString();
    EXPECT_EQ(run(only), 0) << log().toStdString();
    const Result<QList<QStringList>> counts =
        SqlProbe::rows(direct, QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT order_number) FROM killed_orders"));
    ASSERT_TRUE(counts.ok() && !counts->isEmpty()) << counts.error().toStdString();
    EXPECT_EQ(counts->first().value(1).toInt(), kMessages) << "lost";
    EXPECT_EQ(counts->first().value(0).toInt(), kMessages) << "duplicates";
    QString prepared;
    EXPECT_TRUE(mariadb.sql(QStringLiteral("XA RECOVER"), &prepared)) << mariadb.error().toStdString();
    EXPECT_EQ(prepared.trimmed(), QString());
    EXPECT_EQ(m_mail->messageCount(user, "INBOX").valueOr(-1), 0);
}

// A row larger than a MariaDB server takes in one packet fails alone, with a line that names its message
// and the limit; the rest of the batch is imported.
TEST_F(RunEndToEnd, AMariadbRowOverThePacketLimitFailsAloneNamingItsMessage)
{
    MariadbServer mariadb;
    ASSERT_TRUE(mariadb.start({QStringLiteral("--max-allowed-packet=1M")})) << mariadb.error().toStdString();
    const QString odbc = mariadb.odbcConnectString();
    ASSERT_TRUE(SqlProbe::execute(odbc, "CREATE TABLE orders (order_number INTEGER, mime LONGBLOB)").ok());
    QByteArray large = orderMessage(1802);
    large.replace("Subject: Order 1802", "Subject: Large order 1802");
    large += QByteArray(2 * 1024 * 1024, 'x') + "\r\n";
    const QString user = mailbox({orderMessage(1801), large, orderMessage(1803)});
    connection("packet", account(user, 0, {}, 100), [&](ConfigSeed::Connection& c) {
        c.odbc = odbc;
        c.fields = {{"order_number", 1000, "Order number:", {}}, {"mime", 2000, {}, {}}};
        c.oldMessages = 1;
    });
    EXPECT_EQ(run(), 3) << log().toStdString();
    EXPECT_EQ(SqlProbe::scalar(odbc, "SELECT COUNT(*) FROM orders WHERE order_number IN (1801, 1803)"), 2);
    EXPECT_EQ(SqlProbe::scalar(odbc, "SELECT COUNT(*) FROM orders"), 2);
    const QStringList failed = log().split('\n').filter(" #1420 ");
    ASSERT_EQ(failed.size(), 1) << log().toStdString();
    EXPECT_TRUE(failed[0].contains("Large order 1802")) << failed[0].toStdString();
    EXPECT_TRUE(failed[0].contains("max_allowed_packet")) << failed[0].toStdString();
    EXPECT_EQ(m_mail->messageCount(user, "INBOX").valueOr(-1), 1) << "the failed one stays";
}

// The journal refuses to count the imported rows: the run says so and ends as failed, so that a scheduler
// sees it (a run that keeps the messages on the server imports them again next time).
TEST_F(RunEndToEnd, AJournalThatCannotCountTheRowsFailsTheRun)
{
    connection("uncounted", account(mailbox({orderMessage(1301), orderMessage(1302)}), 0, {}, 10));
    const QString journal = SqlProbe::sqliteConnectString(dataFolder() + "tavrolin.db");
    ASSERT_TRUE(SqlProbe::execute(journal, "CREATE TRIGGER uncounted BEFORE UPDATE OF RECORDS ON TAVROLIN_EML "
                                           "BEGIN SELECT RAISE(ABORT, 'not counted'); END")
                    .ok());
    EXPECT_EQ(run(), 3) << log().toStdString();
    EXPECT_EQ(targetRows(), 2);
    EXPECT_TRUE(log().contains("not counted")) << log().toStdString();
}

// A message that the mailbox holds twice (one Message-ID, another body) is imported once, whether its
// twin is in the same fetch window or in the next one, whose look-ups are made while the first one's group
// is still being committed.
TEST_F(RunEndToEnd, AMessageTheMailboxHoldsTwiceIsImportedOnce)
{
    const struct
    {
        const char* name;
        int type;
        int twinPlace;
    } cases[] = {
        {"IMAP, same window", 0, 10},
        {"IMAP, next window", 0, 16},
        {"POP3, same window", 3, 10},
        {"POP3, next window", 3, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> messages;
        for (int i = 1; i <= 20; ++i)
            messages << orderMessage(1500 + i);
        messages.insert(c.twinPlace, QByteArray(orderMessage(1502)).replace("Order number: 1502", "Order number: 9999"));
        const QString target =
            SqlProbe::sqliteConnectString(m_home.path() + QStringLiteral("/twin-%1-%2.db").arg(c.type).arg(c.twinPlace));
        ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)").ok());
        const int id = connection(c.name, account(mailbox(messages), c.type, {}, 100), [&](ConfigSeed::Connection& seeded) {
            seeded.odbc = target;
            seeded.fields = {{"order_number", 1000, "Order number:", {}}};
        });
        run({"/silent", QStringLiteral("/conid=%1").arg(id)});
        EXPECT_EQ(SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders"), 20) << log().toStdString();
        EXPECT_EQ(SqlProbe::scalar(target, "SELECT COUNT(*) FROM orders WHERE order_number = 9999"), 0);
    }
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

// What a run killed between its UID COPY and the journal's note of it leaves on a server without MOVE:
// the messages imported with their moves pending, and their copies in the move folder. The next run
// copies only what the folder does not hold; a twin there (the Message-ID of another message) is no copy.
struct InterruptedCopyCase
{
    const char* name;
    QList<QByteArray> inbox;      // imported, their moves pending
    bool copiedBefore;            // the interrupted run's copies of them are in the move folder
    QList<QByteArray> alsoThere;  // other messages of the move folder, an hour older
    int notCopiedAgain;
    QStringList archived;  // the Message-IDs of the move folder after the next run, sorted
};

class InterruptedCopy : public RunEndToEnd, public ::testing::WithParamInterface<InterruptedCopyCase>
{
};

TEST_P(InterruptedCopy, IsNotMadeTwice)
{
    const InterruptedCopyCase& c = GetParam();
    useServerWithoutMove();
    if (HasFatalFailure())
        return;
    const QString user = mailbox(c.inbox);
    const int id = connection(c.name, account(user, 0, {}, 10));
    ASSERT_EQ(run(), 0) << log().toStdString();
    const QString config = SqlProbe::sqliteConnectString(dataFolder() + "tavrolin.db");
    ASSERT_TRUE(SqlProbe::execute(config, QStringLiteral("UPDATE TAVROLIN_EML SET INT0 = 2 WHERE CONID = %1").arg(id)).ok());
    ASSERT_TRUE(SqlProbe::execute(config, QStringLiteral("UPDATE TAVROLIN_CONNECTS SET OLDMSG = 2, OLDFOLDER = 'Archive' "
                                                         "WHERE ID = %1")
                                              .arg(id))
                    .ok());
    ASSERT_TRUE(m_mail->doveadm({"mailbox", "create", "-u", user, "Archive"}).ok());
    if (c.copiedBefore) {
        ASSERT_TRUE(m_mail->doveadm({"copy", "-u", user, "Archive", "mailbox", "INBOX", "all"}).ok());
    }
    ASSERT_TRUE(m_mail->addMessages(user, "Archive", c.alsoThere, {}, QDateTime::currentDateTime().addSecs(-3600)).ok());

    ASSERT_EQ(run(), 0) << log().toStdString();
    EXPECT_EQ(targetRows(), c.inbox.size());
    EXPECT_EQ(m_mail->messageCount(user, "INBOX").valueOr(-1), 0) << log().toStdString();
    QStringList archived = m_mail->messageIds(user, "Archive").valueOr({"?"});
    archived.sort();
    EXPECT_EQ(archived.join(' ').toStdString(), c.archived.join(' ').toStdString()) << log().toStdString();
    const QString notCopied = QStringLiteral("%1 message(s) copied into the folder Archive by an interrupted run are not "
                                             "copied again.")
                                  .arg(c.notCopiedAgain);
    EXPECT_EQ(log().contains(notCopied), c.notCopiedAgain > 0) << log().toStdString();
}

QByteArray withoutMessageId(const QByteArray& message)
{
    QByteArray stripped = message;
    const qsizetype start = stripped.indexOf("Message-ID:");
    return stripped.remove(start, stripped.indexOf("\r\n", start) + 2 - start);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedCopy,
    ::testing::Values(
        InterruptedCopyCase{"CopiedBefore", {orderMessage(1601), orderMessage(1602), orderMessage(1603)}, true, {}, 3,
                            {"<order-1601@webshop.example>", "<order-1602@webshop.example>", "<order-1603@webshop.example>"}},
        InterruptedCopyCase{"NotCopiedBefore", {orderMessage(1611), orderMessage(1612)}, false, {}, 0,
                            {"<order-1611@webshop.example>", "<order-1612@webshop.example>"}},
        InterruptedCopyCase{"TwinOfAnotherSize", {orderMessage(1621), orderMessage(1622)}, false,
                            {QByteArray(orderMessage(1621)).replace("Jürgen Weiß", "Jo")}, 0,
                            {"<order-1621@webshop.example>", "<order-1621@webshop.example>", "<order-1622@webshop.example>"}},
        // Size alone cannot tell it from a copy; a copy keeps the internal date too.
        InterruptedCopyCase{"TwinOfTheSameSize", {orderMessage(1631), orderMessage(1632)}, false,
                            {QByteArray(orderMessage(1631)).replace("Order number: 1631", "Order number: 9999")}, 0,
                            {"<order-1631@webshop.example>", "<order-1631@webshop.example>", "<order-1632@webshop.example>"}},
        InterruptedCopyCase{"CopiedBeforeBesideATwin", {orderMessage(1641), orderMessage(1642)}, true,
                            {QByteArray(orderMessage(1641)).replace("Jürgen Weiß", "Jo")}, 2,
                            {"<order-1641@webshop.example>", "<order-1641@webshop.example>", "<order-1642@webshop.example>"}},
        // Nothing tells its copy: it is copied again, an extra copy rather than a loss.
        InterruptedCopyCase{"WithoutMessageId", {withoutMessageId(orderMessage(1651)), orderMessage(1652)}, true, {}, 1,
                            {"", "", "<order-1652@webshop.example>"}}),
    [](const ::testing::TestParamInfo<InterruptedCopyCase>& info) { return std::string(info.param.name); });

// The mail server dies right after it received a batch's UID MOVE (a relay in front of it drops the
// command and the connection): the run never hears what became of the move. What the server did before it
// died is made with doveadm: the whole move, the copies without the expunge (a server killed inside the
// move), or nothing. Or the server moves and its answer never comes, past MAILDEADLINE. The next run ends
// with every message once in the move folder and none in the inbox.
struct MoveCutOffCase
{
    const char* name;
    const char* serverDid;  // the doveadm command that stands for it, or none
    bool silent = false;    // the command reaches the server, the answer stays away
};

class MoveCutOff : public RunEndToEnd, public ::testing::WithParamInterface<MoveCutOffCase>
{
};

TEST_P(MoveCutOff, LeavesEveryMessageOnceInTheMoveFolder)
{
    const MoveCutOffCase& c = GetParam();
    QList<QByteArray> messages;
    QStringList messageIds;
    for (int number = 1661; number <= 1663; ++number) {
        messages << orderMessage(number);
        messageIds << QStringLiteral("<order-%1@webshop.example>").arg(number);
    }
    const QString user = mailbox(messages);
    m_home.writeFile("config/Dravik/Tavrolin/config.ini", "[CONFIG]\nMAILDEADLINE=2\n");
    const auto isMove = [](const QByteArray& bytes) { return bytes.contains(" UID MOVE "); };
    FreezingRelay relay(m_mail->imapPort(), isMove, [&] {
        if (c.serverDid) {
            EXPECT_TRUE(m_mail->doveadm({c.serverDid, "-u", user, "Archive", "mailbox", "INBOX", "all"}).ok());
        }
    });
    if (!c.silent)
        relay.dropAtTrigger();
    ASSERT_TRUE(relay.start());
    const int id = connection(c.name, account(user, 0, {}, 10, relay.port()), [](ConfigSeed::Connection& moving) {
        moving.oldMessages = 2;
        moving.oldFolder = "Archive";
    });
    const QStringList only{"/silent", QStringLiteral("/conid=%1").arg(id)};
    run(only);
    ASSERT_TRUE(relay.fired()) << log().toStdString();
    ASSERT_EQ(targetRows(), 3) << log().toStdString();

    ASSERT_EQ(run(only), 0) << log().toStdString();
    EXPECT_EQ(targetRows(), 3);
    EXPECT_EQ(m_mail->messageCount(user, "INBOX").valueOr(-1), 0) << log().toStdString();
    QStringList archived = m_mail->messageIds(user, "Archive").valueOr({"?"});
    archived.sort();
    EXPECT_EQ(archived.join(' ').toStdString(), messageIds.join(' ').toStdString()) << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, MoveCutOff,
                         ::testing::Values(MoveCutOffCase{"Moved", "move"}, MoveCutOffCase{"CopiedNotExpunged", "copy"},
                                           MoveCutOffCase{"NotMoved", nullptr},
                                           MoveCutOffCase{"MovedAnswerNeverCame", nullptr, true}),
                         ParamNameOfField());

// What the program did, one system call a line, as `strace -f -y` shows it: the call, the path of its
// first descriptor, and its first string argument; for a rename the old and the new name.
struct TracedCall
{
    QString call;
    QString path;
    QByteArray data;
};

QList<TracedCall> readTrace(const QString& file)
{
    QList<TracedCall> calls;
    QFile trace(file);
    if (!trace.open(QIODevice::ReadOnly))
        return calls;
    static const QRegularExpression line(QStringLiteral(R"(^\d+\s+(\w+)\(\d+<([^>]*)>(?:, \"((?:[^\"\\]|\\.)*)\")?)"));
    static const QRegularExpression rename(
        QStringLiteral(R"(^\d+\s+renameat2\(AT_FDCWD(?:<[^>]*>)?, \"([^\"]*)\", AT_FDCWD(?:<[^>]*>)?, \"([^\"]*)\".*= 0)"));
    // A name in a folder that exists, with the folder's links resolved like the descriptors' paths.
    const auto resolved = [](const QString& path) {
        return QFileInfo(QFileInfo(path).path()).canonicalFilePath() + QLatin1Char('/') + QFileInfo(path).fileName();
    };
    const auto parsed = [&](const QString& text) -> std::optional<TracedCall> {
        if (const QRegularExpressionMatch moved = rename.match(text); moved.hasMatch())
            return TracedCall{QStringLiteral("renameat2"), resolved(moved.captured(1)),
                              resolved(moved.captured(2)).toUtf8()};
        if (const QRegularExpressionMatch match = line.match(text); match.hasMatch())
            return TracedCall{match.captured(1), match.captured(2), match.captured(3).toUtf8()};
        return std::nullopt;
    };
    // A call that another thread's call interrupts comes in two lines and is joined. A write counts where
    // it ended, every other call (a sync, a rename, what is sent) where it began: a sync covers only what
    // was written before it, and the server may act on what is sent at once.
    static const QRegularExpression unfinished(QStringLiteral(R"(^(\d+)\s+((\w+)\(.*) <unfinished \.\.\.>\s*$)"));
    static const QRegularExpression resumed(QStringLiteral(R"(^(\d+)\s+<\.\.\. \w+ resumed>(.*)$)"));
    QHash<QString, QPair<QString, qsizetype>> begun;  // by thread: the call's first half, its place or -1
    while (!trace.atEnd()) {
        QString text = QString::fromUtf8(trace.readLine());
        if (const QRegularExpressionMatch start = unfinished.match(text); start.hasMatch()) {
            const bool write = start.captured(3) == "write" || start.captured(3) == "pwrite64";
            begun.insert(start.captured(1), {start.captured(2), write ? -1 : calls.size()});
            if (!write)
                calls.append(TracedCall{});  // filled in when the call ends
            continue;
        }
        qsizetype place = -1;
        if (const QRegularExpressionMatch end = resumed.match(text); end.hasMatch()) {
            const QPair<QString, qsizetype> first = begun.take(end.captured(1));
            text = end.captured(1) + QLatin1Char(' ') + first.first + end.captured(2);
            place = first.second;
        }
        const std::optional<TracedCall> call = parsed(text);
        if (call && place >= 0)
            calls[place] = *call;
        else if (call)
            calls.append(*call);
    }
    return calls;
}

// Nothing leaves the server or is marked to leave it (delete mark, expunge, UID MOVE, QUIT after DELE)
// before the rows, the journal entries and the .eml copies of the imported messages are on the disk: seen
// in the program's own system calls, with the target in WAL mode, whose commits SQLite does not sync by
// itself.
struct DurabilityCase
{
    const char* name;
    int serverType;
    int oldMessages;
    QByteArray irreversible;  // the first command that takes messages off the server
    bool throughDataSource = false;  // the target named by a data source name, its file only in odbc.ini
};

class DurableBeforeRemoval : public RunEndToEnd, public ::testing::WithParamInterface<DurabilityCase>
{
};

TEST_P(DurableBeforeRemoval, RowsJournalAndCopiesAreSyncedFirst)
{
    if (QProcess::execute(QStringLiteral("strace"), {"-o", "/dev/null", "true"}) != 0)
        GTEST_SKIP() << "strace cannot trace here";
    const DurabilityCase& c = GetParam();
    // One batch of two windows (so two commit groups): the first removal must find all of them synced.
    QList<QByteArray> messages;
    for (int i = 1; i <= 20; ++i)
        messages << orderMessage(1200 + i);
    const QString dataSources = m_home.path() + "/odbc.ini";
    if (c.throughDataSource) {
        QFile file(dataSources);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[tavrolin-durable]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(m_home.path() + "/target.db") + "\n");
        qputenv("ODBCINI", QFile::encodeName(dataSources));  // the seeding reads the target's columns
    }
    const auto restore = qScopeGuard([&] {
        if (c.throughDataSource)
            qunsetenv("ODBCINI");
    });
    const int id = connection(c.name, account(mailbox(messages), c.serverType, {}, 25),
                              [&](ConfigSeed::Connection& connection) {
                                  connection.oldMessages = c.oldMessages;
                                  connection.oldFolder = "Archive";
                                  if (c.throughDataSource)
                                      connection.odbc = "DSN=tavrolin-durable";
                              });
    ASSERT_TRUE(SqlProbe::execute(m_target, "PRAGMA journal_mode=WAL").ok());
    const QString traceFile = m_home.path() + "/trace.txt";
    QProcess process;
    // LeakSanitizer cannot work under ptrace; the rest of an AddressSanitizer build still checks the run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (c.throughDataSource)
        environment.insert("ODBCINI", dataSources);
    const QString asan = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + ":detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.start("strace", {"-f", "-qq", "-y", "-s", "120", "-o", traceFile, "-e",
                             "trace=fsync,fdatasync,syncfs,write,pwrite64,sendto,renameat2",
                             QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), "/silent",
                             QStringLiteral("/conid=%1").arg(id)});
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << log().toStdString();
    ASSERT_EQ(targetRows(), 20);

    const QList<TracedCall> calls = readTrace(traceFile);
    qsizetype removal = -1;
    for (qsizetype i = 0; i < calls.size() && removal < 0; ++i) {
        if (!calls[i].path.startsWith("socket:") && !calls[i].path.startsWith("TCP"))
            continue;
        if (calls[i].data.contains(c.irreversible))
            removal = i;
    }
    ASSERT_GE(removal, 0) << "no " << c.irreversible.toStdString() << " was sent";
    const auto isSync = [](const TracedCall& call) { return call.call == "fsync" || call.call == "fdatasync"; };
    const auto isWrite = [](const TracedCall& call) { return call.call == "write" || call.call == "pwrite64"; };
    // Whatever was written to the files before the removal was synced after that and before it.
    const auto syncedBeforeRemoval = [&](const QStringList& files) {
        qsizetype lastWrite = -1;
        qsizetype lastSync = -1;
        for (qsizetype i = 0; i < removal; ++i) {
            if (!files.contains(calls[i].path))
                continue;
            if (isWrite(calls[i]))
                lastWrite = i;
            if (isSync(calls[i]))
                lastSync = i;
        }
        return lastWrite >= 0 && lastSync > lastWrite;
    };
    const QString target = QFileInfo(m_home.path() + "/target.db").canonicalFilePath();
    EXPECT_TRUE(syncedBeforeRemoval({target, target + "-wal"})) << "the target rows";
    const QString journal = QFileInfo(dataFolder() + "tavrolin.db").canonicalFilePath();
    EXPECT_TRUE(syncedBeforeRemoval({journal, journal + "-wal"})) << "the journal";
    QStringList copies;
    QDirIterator it(dataFolder() + "eml", {"*.eml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        copies << QFileInfo(it.next()).canonicalFilePath();
    ASSERT_EQ(copies.size(), 20);
    // Each copy was synced under its temporary name (by itself or with its whole file system, the test's
    // home) after it was written and before it got its final one, and the folder after the last of them
    // got its name.
    qsizetype lastNamed = -1;
    for (const QString& copy : copies) {
        qsizetype named = -1;
        for (qsizetype i = 0; i < removal && named < 0; ++i) {
            if (calls[i].call == "renameat2" && calls[i].data == copy.toUtf8())
                named = i;
        }
        ASSERT_GE(named, 0) << "the copy " << copy.toStdString() << " got its name before the removal";
        const QString temporary = calls[named].path;
        qsizetype written = -1;
        for (qsizetype i = 0; i < named; ++i) {
            if (calls[i].path == temporary && isWrite(calls[i]))
                written = i;
        }
        ASSERT_GE(written, 0) << "the copy " << copy.toStdString() << " was written";
        bool synced = false;
        for (qsizetype i = written + 1; i < named; ++i)
            synced = synced || (calls[i].path == temporary && isSync(calls[i])) || calls[i].call == "syncfs";
        EXPECT_TRUE(synced) << "the copy " << copy.toStdString();
        lastNamed = std::max(lastNamed, named);
    }
    const QString folder = QFileInfo(copies.first()).absolutePath();
    bool folderSynced = false;
    for (qsizetype i = lastNamed + 1; i < removal; ++i)
        folderSynced = folderSynced || (calls[i].path == folder && isSync(calls[i]));
    EXPECT_TRUE(folderSynced) << "the copies' folder";
    // The day folder was made by this run: its entry, and the computer folder's, were synced too.
    const QString computer = QFileInfo(folder).path();
    for (const QString& parent : {computer, QFileInfo(computer).path()}) {
        bool synced = false;
        for (qsizetype i = 0; i < removal; ++i)
            synced = synced || (calls[i].path == parent && isSync(calls[i]));
        EXPECT_TRUE(synced) << "the folder " << parent.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DurableBeforeRemoval,
                         ::testing::Values(DurabilityCase{"ImapDeleteMark", 0, 1, "Deleted"},
                                           DurabilityCase{"ImapExpunge", 0, 1, "EXPUNGE"},
                                           DurabilityCase{"ImapExpungeThroughDataSource", 0, 1, "EXPUNGE", true},
                                           DurabilityCase{"ImapMove", 0, 2, "UID MOVE"},
                                           DurabilityCase{"Pop3Quit", 3, 1, "QUIT"}),
                         [](const ::testing::TestParamInfo<DurabilityCase>& info) { return std::string(info.param.name); });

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

// The kill tests' messages: an order whose note line comes from the seeded generator, so that every body
// differs and a body stored under another message's number or Message-ID is seen.
QByteArray orderNote(std::mt19937& random)
{
    const quint64 high = random();
    const quint64 note = high << 32 | random();
    return QByteArray::number(note, 16);
}

QByteArray notedOrderMessage(int number, const QByteArray& note)
{
    return orderMessage(number) + "Note: " + note + "\r\n";
}

// A message told by its content: its Message-ID and the SHA-256 of its body.
using ContentKey = QPair<QByteArray, QByteArray>;

ContentKey contentKeyOf(const QByteArray& source)
{
    qsizetype headerEnd = source.indexOf("\r\n\r\n");
    qsizetype bodyStart = headerEnd + 4;
    if (headerEnd < 0) {
        headerEnd = source.size();
        bodyStart = source.size();
    }
    QByteArray messageId;
    for (const QByteArray& line : source.left(headerEnd).split('\n')) {
        if (line.toLower().startsWith("message-id:")) {
            messageId = line.mid(11).trimmed();
            break;
        }
    }
    return {messageId, QCryptographicHash::hash(source.mid(bodyStart), QCryptographicHash::Sha256)};
}

// Where a killed run was, told by the last line it logged, each line standing for what the run does after it:
// start (process start, login, before the mailbox count), fetch (headers, journal look-ups, the bodies of a
// window), commit (the next message's copy, INSERT, commit and journal count) and server step (an IMAP
// copy, the marks of a batch, the expunge, the POP3 deletes, QUIT or LOGOUT).
enum class RunPhase { Start, Fetch, Commit, ServerStep };
constexpr int kPhases = 4;
const char* const kPhaseNames[kPhases] = {"start", "fetch", "commit", "server step"};

struct PhaseRule
{
    bool imap = false;
    bool moves = false;  // an IMAP copy follows every import
    int batchSize = 1;   // after a batch's last import IMAP stores the batch's flags

    // lines: the run's own lines, oldest first.
    RunPhase phaseOf(const QList<QByteArray>& lines) const
    {
        static const QRegularExpression slotPattern(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d (?:\\d+ )?#(\\d+)"));
        RunPhase phase = RunPhase::Start;
        int importsInBatch = 0;
        for (const QByteArray& line : lines) {
            const QRegularExpressionMatch match = slotPattern.match(QString::fromUtf8(line));
            switch (match.hasMatch() ? match.captured(1).toInt() : 0) {
            case 1406:  // the mailbox's count
            case 1337:  // the same for a single message
            case 1407:  // an IMAP batch
            case 1408:  // a POP3 batch
                phase = RunPhase::Fetch;
                importsInBatch = 0;
                break;
            case 1422:  // imported
                ++importsInBatch;
                phase = imap && (moves || importsInBatch == batchSize) ? RunPhase::ServerStep : RunPhase::Commit;
                break;
            case 1427:  // copied to the move folder
                phase = importsInBatch == batchSize ? RunPhase::ServerStep : RunPhase::Commit;
                break;
            case 1425:  // POP3: to be deleted with QUIT
                phase = RunPhase::Commit;
                break;
            case 1426:  // IMAP: marked deleted
            case 1413:  // expunged
            case 1431:  // the imported count
            case 1336:  // the same for a single message
            case 1438:  // POP3 deletes sent
            case 1338:  // the same for a single message
                phase = RunPhase::ServerStep;
                break;
            default:
                break;
            }
        }
        return phase;
    }
};

// The lines a file gains after an offset, whole lines only: a line is written in one write(), but a read
// may meet one half written.
class LogTail
{
public:
    LogTail(const QString& path) : m_file(path), m_offset(QFileInfo(path).size()) {}

    const QList<QByteArray>& lines()
    {
        if (!m_file.isOpen() && !(m_file.open(QIODevice::ReadOnly) && m_file.seek(m_offset)))
            return m_lines;
        m_partial += m_file.readAll();
        const qsizetype end = m_partial.lastIndexOf('\n');
        if (end >= 0) {
            m_lines += m_partial.left(end).split('\n');
            m_partial.remove(0, end + 1);
        }
        return m_lines;
    }

private:
    QFile m_file;
    qint64 m_offset;
    QByteArray m_partial;
    QList<QByteArray> m_lines;
};

// How a run is killed: after a delay from its start, or that delay after its log first shows the watched phase.
struct KillPlan
{
    std::optional<RunPhase> watched;
    int delayMs = 0;
};

struct KillOutcome
{
    bool killed = false;
    RunPhase phase = RunPhase::Start;
    qint64 runMs = 0;      // of a run that ended by itself
    qint64 watchedMs = 0;  // of a run that ended by itself: from the watched phase on
};

// Whether the process still runs after waiting up to ms for its end.
bool stillRuns(QProcess& process, int ms)
{
    return !process.waitForFinished(ms) && process.state() != QProcess::NotRunning;
}

// One run of the program, killed as planned unless it ends first; logPath is its activity log.
KillOutcome runAndKill(const QString& logPath, const QStringList& arguments, const KillPlan& plan,
                       const PhaseRule& rule)
{
    constexpr qint64 kRunLimitMs = 120000;
    LogTail tail(logPath);
    QProcess process;
    process.start(QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "the program did not start";
        return {};
    }
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer watched;
    const auto kill = [&process] { ::kill(pid_t(process.processId()), SIGKILL); };
    if (!plan.watched) {
        if (stillRuns(process, plan.delayMs))
            kill();
    } else {
        while (stillRuns(process, 1)) {
            if (rule.phaseOf(tail.lines()) == *plan.watched) {
                watched.start();
                if (stillRuns(process, plan.delayMs))
                    kill();
                break;
            }
            if (clock.elapsed() > kRunLimitMs) {
                ADD_FAILURE() << "a run did not end";
                kill();
            }
        }
    }
    if (stillRuns(process, int(kRunLimitMs))) {
        ADD_FAILURE() << "a run did not end";
        kill();
        process.waitForFinished();
    }
    // Dead now: its last line is the one it wrote before the kill.
    KillOutcome outcome;
    outcome.killed = process.exitStatus() == QProcess::CrashExit;
    outcome.phase = rule.phaseOf(tail.lines());
    outcome.runMs = clock.elapsed();
    outcome.watchedMs = watched.isValid() ? watched.elapsed() : 0;
    return outcome;
}

// At most one commit group of the engine (up to 16 rows in one target transaction) lies between the
// target's commit and the journal's count, so that is what a kill can import twice.
constexpr int kMaxDuplicatesPerKill = 16;

// scripts/stress asks for more kills than a CI run.
int killsPerMode(int ciKills)
{
    return qEnvironmentVariableIsSet("TAVROLIN_KILLS_PER_MODE")
        ? std::max(1, qEnvironmentVariableIntValue("TAVROLIN_KILLS_PER_MODE"))
        : ciKills;
}

void printPhases(const int (&phases)[kPhases])
{
    for (int p = 0; p < kPhases; ++p)
        std::cout << (p ? ", " : "") << kPhaseNames[p] << " " << phases[p];
}

// A seeded fault-injection run: the importer is killed (SIGKILL) in runs in delete, move and keep modes,
// over IMAP and POP3 (which cannot move), into SQLite and PostgreSQL targets, then run cleanly until nothing
// is left. Each round adds a few messages, so that every run has work in every phase. Two kills in five come
// after a random delay over a run's length, the others a few milliseconds after the activity log shows the
// phase they aim at (fetch, commit, server step); each kill is counted by the last line the run logged.
// Checked by content (Message-ID and the SHA-256 of the body, from the MIME source stored in the target):
// nothing lost, no row with a wrong body, nothing left on the server in delete and move modes, every
// moved message in the move folder, no temporary copy left; duplicates are counted.
// The modes of the kill tests, one test each.
using enum TargetKind;
const KillMode kRandomKillModes[] = {{"IMAP SQLite delete", 0, Sqlite, 1},  {"IMAP SQLite move", 0, Sqlite, 2},
                                     {"IMAP SQLite keep", 0, Sqlite, 0},    {"POP3 SQLite delete", 3, Sqlite, 1},
                                     {"POP3 SQLite keep", 3, Sqlite, 0},    {"IMAP PostgreSQL delete", 0, Postgres, 1},
                                     {"IMAP PostgreSQL move", 0, Postgres, 2}, {"POP3 PostgreSQL delete", 3, Postgres, 1},
                                     {"IMAP SQLite move without MOVE", 0, Sqlite, 2, true}};
const KillMode kMidImportKillModes[] = {{"IMAP SQLite delete", 0, Sqlite, 1},     {"IMAP SQLite keep", 0, Sqlite, 0},
                                        {"POP3 SQLite delete", 3, Sqlite, 1},     {"IMAP PostgreSQL delete", 0, Postgres, 1},
                                        {"IMAP PostgreSQL move", 0, Postgres, 2}, {"POP3 PostgreSQL delete", 3, Postgres, 1},
                                        {"IMAP MariaDB delete", 0, Mariadb, 1}};

// A mode's place in its list, which seeds its random numbers and its messages' numbers.
template <std::size_t N>
int modeIndex(const KillMode (&modes)[N], const KillMode& mode)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (std::string_view(modes[i].name) == mode.name)
            return int(i);
    }
    return 0;
}

// One kill mode, with the database server its target lives on started for it alone.
class RunEndToEndKills : public RunEndToEnd, public ::testing::WithParamInterface<KillMode>
{
protected:
    // The target server's ODBC string (empty for SQLite); nullopt when it did not start.
    std::optional<QString> startTargetServer()
    {
        switch (GetParam().target) {
        case TargetKind::Postgres:
            if (!m_postgres.start()) {
                ADD_FAILURE() << m_postgres.error().toStdString();
                return std::nullopt;
            }
            return m_postgres.odbcConnectString();
        case TargetKind::Mariadb:
            if (!m_mariadb.start()) {
                ADD_FAILURE() << m_mariadb.error().toStdString();
                return std::nullopt;
            }
            return m_mariadb.odbcConnectString();
        case TargetKind::Sqlite:
            break;
        }
        return QString();
    }

private:
    PostgresServer m_postgres;
    MariadbServer m_mariadb;
};

class KilledAtRandomMoments : public RunEndToEndKills
{
};

class KilledMidImport : public RunEndToEndKills
{
};

TEST_P(KilledAtRandomMoments, NothingIsLostOrLeftBehind)
{
    constexpr int kFirstMessages = 20;
    constexpr int kMessagesPerRound = 3;
    constexpr int kBatchSize = 5;
    constexpr int kMaxWatchDelayMs = 10;
    const int kKillsPerMode = killsPerMode(30);
    const KillMode& mode = GetParam();
    const std::optional<QString> serverOdbc = startTargetServer();
    ASSERT_TRUE(serverOdbc);
    std::mt19937 random(20261213 + modeIndex(kRandomKillModes, mode));
    m_mail = s_mail.get();
    if (mode.withoutMove)
        useServerWithoutMove();
    if (HasFatalFailure())
        return;
    int number = (modeIndex(kRandomKillModes, mode) + 1) * 100000;
    const QString user = mailbox({});
    QHash<QByteArray, QByteArray> sent;  // body hash by Message-ID
    const auto send = [&](int count) {
        QList<QByteArray> messages;
        for (int i = 0; i < count; ++i) {
            messages << notedOrderMessage(++number, orderNote(random));
            const ContentKey key = contentKeyOf(messages.last());
            sent.insert(key.first, key.second);
        }
        ASSERT_TRUE(m_mail->addMessages(user, "INBOX", messages).ok());
    };
    send(kFirstMessages);
    // A run reads the mailbox only for a map with a start marker.
    const std::optional<KillTarget> target =
        killTarget(mode, user, *serverOdbc, kBatchSize,
                   QStringLiteral("order_number INTEGER, mime ") + (mode.target == TargetKind::Postgres ? "BYTEA" : "BLOB"),
                   {{"order_number", 1000, "Order number:", {}}, {"mime", 2000, {}, {}}});
    ASSERT_TRUE(target);
    const QStringList& only = target->arguments;
    const PhaseRule rule{mode.imap(), mode.imap() && mode.moves(), kBatchSize};

    int modeKills = 0;
    int modePhases[kPhases] = {};
    qint64 runMs = 500;  // the length of the last run that ended by itself
    for (int round = 0; modeKills < kKillsPerMode && round < 3 * kKillsPerMode; ++round) {
        send(kMessagesPerRound);
        KillPlan plan;
        if (round % 5 < 2) {
            plan.delayMs = std::uniform_int_distribution<int>(0, int(runMs))(random);
        } else {
            plan.watched = RunPhase(round % 5 - 1);
            plan.delayMs = std::uniform_int_distribution<int>(0, kMaxWatchDelayMs)(random);
        }
        const KillOutcome outcome = runAndKill(logPath(), only, plan, rule);
        if (HasFatalFailure())
            return;
        if (!outcome.killed) {
            runMs = std::max<qint64>(outcome.runMs, 50);
            continue;
        }
        ++modeKills;
        ++modePhases[int(outcome.phase)];
    }
    for (int clean = 0; clean < 3; ++clean)
        ASSERT_EQ(run(only), 0) << log().toStdString();

    const Result<QList<QByteArray>> sources =
        SqlProbe::byteColumn(target->odbc, "SELECT mime FROM " + target->table);
    ASSERT_TRUE(sources.ok()) << sources.error().toStdString();
    QHash<ContentKey, int> stored;
    int wrong = 0;  // a row that is no sent message: a known Message-ID with another body, or none known
    for (const QByteArray& source : sources.value()) {
        const ContentKey key = contentKeyOf(source);
        if (sent.value(key.first) != key.second)
            ++wrong;
        else
            ++stored[key];
    }
    long long modeDuplicates = 0;
    for (const int copies : std::as_const(stored))
        modeDuplicates += copies - 1;
    const long long lost = sent.size() - stored.size();
    EXPECT_EQ(lost, 0) << "lost";
    EXPECT_EQ(wrong, 0) << "rows with a body that is not their message's";
    const int left = m_mail->messageCount(user, "INBOX").valueOr(-1);
    if (mode.oldMessages != 0) {
        EXPECT_EQ(left, 0) << "left behind";
    }
    std::cout << mode.name << ": kills " << modeKills << " (";
    printPhases(modePhases);
    std::cout << "), messages " << sent.size() << ", rows " << sources->size() << ", duplicates "
              << modeDuplicates << ", lost " << lost << ", wrong " << wrong << ", left on the server " << left;
    // A message is in one folder or the other, never copied twice: with MOVE in one step, without it
    // by a copy that a run cut off before its journal knew of it does not repeat.
    if (mode.moves())
        expectMovedOnce(user, sent.keys());
    std::cout << ", ";
    const int strays = strayTemporaryCopies();
    EXPECT_EQ(strays, 0) << "stray temporary copies";
    std::cout << "stray temporary files " << strays << "\n";
    // The steering follows the log's lines; a phase without kills means they changed under it. Few kills
    // land in the commit phase of some modes, so that phase is left to the whole of scripts/stress.
    for (const RunPhase phase : {RunPhase::Fetch, RunPhase::ServerStep})
        EXPECT_GT(modePhases[int(phase)], 0) << "no kill in the phase " << kPhaseNames[int(phase)];
    EXPECT_LE(modeDuplicates, kMaxDuplicatesPerKill * modeKills) << "more duplicates than a commit group per kill";
    // The rate is checked where scripts/stress asks for many kills; the timing of the few kills of every CI
    // run varies too much with the machine's load for a rate.
    if (qEnvironmentVariableIsSet("TAVROLIN_KILLS_PER_MODE")) {
        EXPECT_LE(modeDuplicates * 1000, 86 * modeKills) << "more than 8.6 duplicates per 100 kills";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, KilledAtRandomMoments, ::testing::ValuesIn(kRandomKillModes), ParamNameOfField());


// Duplicate rows as the rounds of a kill measurement bring them: an event is a round whose run added
// duplicate rows (those of the kill before it), its size how many.
class DuplicateEvents
{
public:
    // duplicates: all duplicate rows of the table now.
    void observe(long long duplicates)
    {
        if (duplicates > m_seen)
            ++m_sizes[duplicates - m_seen];
        m_seen = std::max(m_seen, duplicates);
    }
    int count() const
    {
        int events = 0;
        for (const auto& entry : m_sizes)
            events += entry.second;
        return events;
    }
    // "16 rows x35, 3 rows x2", the largest first.
    std::string sizes() const
    {
        std::string text;
        for (auto it = m_sizes.crbegin(); it != m_sizes.crend(); ++it)
            text += (text.empty() ? "" : ", ") + std::to_string(it->first) + " rows x" + std::to_string(it->second);
        return text;
    }

private:
    long long m_seen = 0;
    std::map<long long, int> m_sizes;  // events by their rows
};

std::string perHundredKills(long long duplicates, int kills)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << (kills ? 100.0 * double(duplicates) / kills : 0.0);
    return text.str();
}

// A kill measurement's table read back, its rows told apart by their subject ("Order N").
struct OrderTally
{
    long long rows = 0;
    long long duplicates = 0;
    long long lost = 0;
    long long wrong = 0;  // a subject of no sent message, or an order number or body that is not its message's
};

// rows: subject, order number, body; notes: each sent message's note by its number.
OrderTally tallyOrders(const QList<QStringList>& rows, const QHash<int, QByteArray>& notes)
{
    OrderTally tally;
    tally.rows = rows.size();
    QHash<int, int> stored;
    for (const QStringList& row : rows) {
        const QString subject = row.value(0);
        const int number = subject.startsWith(QLatin1String("Order ")) ? subject.mid(6).toInt() : 0;
        const bool right = notes.contains(number) && row.value(1) == QString::number(number)
                           && row.value(2).contains(QString::fromLatin1("Note: " + notes.value(number)));
        if (right)
            ++stored[number];
        else
            ++tally.wrong;
    }
    for (const int copies : std::as_const(stored))
        tally.duplicates += copies - 1;
    tally.lost = notes.size() - stored.size();
    return tally;
}

// Kills that land mid-import: before each run the mailbox is refilled so that 200 messages wait to be
// imported, and the run is killed (SIGKILL) at a uniformly random moment of the import, counted from the
// mailbox's count line over the time an unkilled run took from there, over IMAP and POP3 into SQLite and
// PostgreSQL, deleting, moving and keeping. The table maps no column that identifies a message (no
// Message-ID, MIME source or copy name): the order number, the subject, which tells the test the messages
// apart ("Order N"), and the body text, whose random note line shows a row holding another message's
// body. Nothing may be lost or wrong; duplicate rows are counted per mode and per event. Their rate is
// held to at most 8.6 per 100 kills only under TAVROLIN_DUPLICATE_GOAL (scripts/stress sets it);
// elsewhere it is reported.
TEST_P(KilledMidImport, NothingIsLostOrWrong)
{
    constexpr int kWaiting = 200;
    constexpr int kBatchSize = 100;  // an account's default
    const int kKillsPerMode = killsPerMode(2);
    const KillMode& mode = GetParam();
    const std::optional<QString> serverOdbc = startTargetServer();
    ASSERT_TRUE(serverOdbc);
    std::mt19937 random(20261214 + modeIndex(kMidImportKillModes, mode));
    const QString journal = SqlProbe::sqliteConnectString(dataFolder() + "tavrolin.db");
    const QString user = mailbox({});
    const std::optional<KillTarget> target =
        killTarget(mode, user, *serverOdbc, kBatchSize,
                   "order_number INTEGER, subject VARCHAR(100), body TEXT",
                   {{"order_number", FieldMode::Text, "Order number:", {}},
                    {"subject", FieldMode::Text, "Header-Subject:", {}},
                    {"body", FieldMode::BodyText, {}, {}}});
    ASSERT_TRUE(target);
    int number = (modeIndex(kMidImportKillModes, mode) + 1) * 100000;
    QHash<int, QByteArray> notes;  // of every message sent, by its number
    DuplicateEvents modeEvents;
    // The messages imported so far (-1 when the table cannot be read); observes the duplicate rows.
    const auto imported = [&]() -> long long {
        const Result<QList<QStringList>> counts = SqlProbe::rows(
            target->odbc, "SELECT COUNT(*), COUNT(DISTINCT subject) FROM " + target->table);
        if (!counts.ok() || counts->isEmpty()) {
            ADD_FAILURE() << counts.error().toStdString();
            return -1;
        }
        const long long messages = counts->first().value(1).toLongLong();
        modeEvents.observe(counts->first().value(0).toLongLong() - messages);
        return messages;
    };
    // Sends what brings the messages waiting to be imported up to kWaiting.
    const auto refill = [&] {
        const long long done = imported();
        if (done < 0)
            return;
        QList<QByteArray> messages;
        for (long long waiting = notes.size() - done; waiting < kWaiting; ++waiting) {
            const QByteArray note = orderNote(random);
            notes.insert(++number, note);
            messages << notedOrderMessage(number, note);
        }
        ASSERT_TRUE(s_mail->addMessages(user, "INBOX", messages).ok());
    };
    // Keeping, the mailbox would grow by every import and the runs' walks over the kept messages take
    // the kills: another client takes away what the journal counts (the in-doubt messages stay).
    QSet<QString> expunged;
    const auto expungeCounted = [&] {
        const Result<QList<QStringList>> counted = SqlProbe::rows(
            journal, QStringLiteral("SELECT MUID FROM TAVROLIN_EML WHERE CONID=%1 AND RECORDS=1")
                         .arg(target->connectionId));
        ASSERT_TRUE(counted.ok()) << counted.error().toStdString();
        QStringList uids;
        for (const QStringList& row : counted.value()) {
            if (!expunged.contains(row.value(0)))
                uids << row.value(0);
        }
        if (uids.isEmpty())
            return;
        const Result<QString> done =
            s_mail->doveadm({"expunge", "-u", user, "mailbox", "INBOX", "uid", uids.join(',')});
        ASSERT_TRUE(done.ok()) << done.error().toStdString();
        expunged.unite(QSet<QString>(uids.cbegin(), uids.cend()));
    };
    // A run whose delay counts from the mailbox's count line, where the import begins.
    const auto round = [&](int delayMs) {
        if (!mode.oldMessages)
            expungeCounted();
        refill();
        return runAndKill(logPath(), target->arguments, {RunPhase::Fetch, delayMs},
                          {mode.imap(), mode.imap() && mode.moves(), kBatchSize});
    };
    // The length of an import of kWaiting messages, from an unkilled run; measured again every tenth
    // round, since the machine's load changes it.
    constexpr int kMeasureEvery = 10;
    qint64 importMs = 0;
    std::vector<qint64> measured;
    int modeKills = 0;
    int modePhases[kPhases] = {};
    for (int rounds = 0; modeKills < kKillsPerMode && rounds < 3 * kKillsPerMode; ++rounds) {
        if (rounds % kMeasureEvery == 0) {
            importMs = std::max<qint64>(round(120000).watchedMs, 20);
            measured.push_back(importMs);
        }
        const KillOutcome outcome = round(std::uniform_int_distribution<int>(0, int(importMs))(random));
        if (HasFatalFailure())
            return;
        modeKills += outcome.killed ? 1 : 0;
        modePhases[int(outcome.phase)] += outcome.killed ? 1 : 0;
    }
    std::sort(measured.begin(), measured.end());
    for (int clean = 0; clean < 2; ++clean)
        ASSERT_EQ(run(target->arguments), 0) << log().toStdString();
    imported();

    const Result<QList<QStringList>> rows =
        SqlProbe::rows(target->odbc, "SELECT subject, order_number, body FROM " + target->table);
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    const OrderTally tally = tallyOrders(rows.value(), notes);
    EXPECT_EQ(tally.lost, 0) << "lost";
    EXPECT_EQ(tally.wrong, 0) << "rows with an order number or body that is not their message's";
    const int left = s_mail->messageCount(user, "INBOX").valueOr(-1);
    if (mode.oldMessages != 0) {
        EXPECT_EQ(left, 0) << "left behind";
    }
    std::cout << mode.name << ": kills " << modeKills << " (";
    printPhases(modePhases);
    std::cout << "), import of " << kWaiting << " " << measured.front() << "-" << measured.back()
              << " ms, messages " << notes.size() << ", rows " << tally.rows << ", duplicates "
              << tally.duplicates << " (" << perHundredKills(tally.duplicates, modeKills)
              << " per 100 kills), events " << modeEvents.count() << " (" << modeEvents.sizes() << "), lost "
              << tally.lost << ", wrong " << tally.wrong << ", left on the server " << left;
    if (mode.moves()) {
        QList<QByteArray> messageIds;
        for (auto it = notes.cbegin(); it != notes.cend(); ++it)
            messageIds << "<order-" + QByteArray::number(it.key()) + "@webshop.example>";
        expectMovedOnce(user, messageIds);
    }
    std::cout << ", ";
    const int strays = strayTemporaryCopies();
    EXPECT_EQ(strays, 0) << "stray temporary copies";
    std::cout << "stray temporary files " << strays << "\n";
    EXPECT_LE(tally.duplicates, kMaxDuplicatesPerKill * modeKills) << "more duplicates than a commit group per kill";
    if (qEnvironmentVariableIntValue("TAVROLIN_DUPLICATE_GOAL") == 1) {
        EXPECT_LE(tally.duplicates * 1000, 86 * modeKills) << "more than 8.6 duplicates per 100 kills";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, KilledMidImport, ::testing::ValuesIn(kMidImportKillModes), ParamNameOfField());

// The mail server killed (SIGKILL of Dovecot and its processes) while runs move the messages they import,
// and started again on the same ports and folders after each run: every other kill a moment (0-3 ms) after
// a relay in front of it passed on a UID MOVE, the others at a random moment of the run. After clean runs
// every message is in the target, in the move folder once and no longer in the inbox. The kills come from
// TAVROLIN_MAIL_SERVER_KILLS (scripts/stress), a few in CI.
TEST_F(RunEndToEnd, AMailServerKilledWhileMovingLosesNothingAndCopiesNothingTwice)
{
    constexpr int kFirstMessages = 20;
    constexpr int kMessagesPerRound = 20;
    constexpr int kBatchSize = 20;
    const int kills = qEnvironmentVariableIsSet("TAVROLIN_MAIL_SERVER_KILLS")
                          ? std::max(1, qEnvironmentVariableIntValue("TAVROLIN_MAIL_SERVER_KILLS"))
                          : 4;
    // A run that meets the server still recovering from a kill waits no longer than MAILDEADLINE.
    m_home.writeFile("config/Dravik/Tavrolin/config.ini", "[CONFIG]\nMAILDEADLINE=2\n");
    DovecotServer dovecot;
    ASSERT_TRUE(dovecot.start().ok());
    m_mail = &dovecot;
    std::mt19937 random(20261214);
    std::atomic<bool> aimAtMove{false};
    std::atomic<int> killDelayMs{0};
    std::atomic<int> killedAtMove{0};
    FreezingRelay relay(
        dovecot.imapPort(), [&](const QByteArray& bytes) { return aimAtMove && bytes.contains(" UID MOVE "); },
        [&] {
            QThread::msleep(static_cast<unsigned long>(killDelayMs.load()));
            dovecot.kill();
            ++killedAtMove;
        });
    ASSERT_TRUE(relay.start());
    const QString user = mailbox({});
    int number = 1900000;
    QList<QByteArray> messageIds;
    const auto send = [&](int count) {
        QList<QByteArray> messages;
        for (int i = 0; i < count; ++i) {
            messages << orderMessage(++number);
            messageIds << "<order-" + QByteArray::number(number) + "@webshop.example>";
        }
        ASSERT_TRUE(dovecot.addMessages(user, "INBOX", messages).ok());
    };
    send(kFirstMessages);
    const int id = connection("mail server killed", account(user, 0, {}, kBatchSize, relay.port()),
                              [](ConfigSeed::Connection& moving) {
                                  moving.fields = {{"order_number", 1000, "Order number:", {}}};
                                  moving.oldMessages = 2;
                                  moving.oldFolder = "Archive";
                              });
    const QStringList only{"/silent", QStringLiteral("/conid=%1").arg(id)};

    int killed[2] = {};  // at a UID MOVE, at a random moment
    qint64 runMs = 300;  // the length of the last run that ended by itself
    for (int round = 0; killed[0] + killed[1] < kills && round < 3 * kills; ++round) {
        send(kMessagesPerRound);
        if (HasFatalFailure())
            return;
        const bool atMove = round % 2 == 0;
        aimAtMove = atMove;
        killDelayMs = std::uniform_int_distribution<int>(0, 3)(random);
        relay.rearm();
        QProcess process;
        process.start(QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), only);
        ASSERT_TRUE(process.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        bool killedNow = false;
        if (!atMove && stillRuns(process, std::uniform_int_distribution<int>(0, int(runMs))(random))) {
            dovecot.kill();
            killedNow = true;
        }
        if (stillRuns(process, 120000)) {
            ADD_FAILURE() << "a run did not end";
            process.kill();
            process.waitForFinished();
        }
        aimAtMove = false;
        killedNow = killedNow || killedAtMove.exchange(0) > 0;
        if (!killedNow)
            runMs = std::max<qint64>(clock.elapsed(), 50);
        killed[atMove ? 0 : 1] += killedNow ? 1 : 0;
        if (!dovecot.isRunning() || killedNow) {
            const Status restarted = dovecot.restart();
            ASSERT_TRUE(restarted.ok()) << restarted.error().toStdString();
        }
    }
    // The first clean runs may meet the server still recovering; then two in a row must do their work.
    int failedCleanRuns = 0;
    while (run(only) != 0 && ++failedCleanRuns < 4) {
    }
    ASSERT_LT(failedCleanRuns, 4) << log().toStdString();
    for (int clean = 0; clean < 2; ++clean)
        ASSERT_EQ(run(only), 0) << log().toStdString();

    const Result<QList<QStringList>> counts =
        SqlProbe::rows(m_target, "SELECT COUNT(*), COUNT(DISTINCT order_number) FROM orders");
    ASSERT_TRUE(counts.ok() && !counts->isEmpty()) << counts.error().toStdString();
    const long long rows = counts->first().value(0).toLongLong();
    const long long distinct = counts->first().value(1).toLongLong();
    const long long lost = messageIds.size() - distinct;
    const int left = dovecot.messageCount(user, "INBOX").valueOr(-1);
    EXPECT_EQ(lost, 0) << "lost";
    EXPECT_EQ(left, 0) << "left in the inbox";
    EXPECT_EQ(killed[0] + killed[1], kills) << "too few kills landed in a run";
    EXPECT_GT(killed[0], 0) << "no kill at a UID MOVE";
    // The copies that cut-off moves had made, which the runs after them found and did not make again.
    static const QRegularExpression foundCopies(QStringLiteral("(\\d+) message\\(s\\) copied into the folder Archive by an "
                                                               "interrupted run are not copied again"));
    int found = 0;
    for (auto match = foundCopies.globalMatch(log()); match.hasNext();)
        found += match.next().captured(1).toInt();
    std::cout << "mail server killed while moving: kills " << killed[0] + killed[1] << " (at UID MOVE " << killed[0]
              << ", at random moments " << killed[1] << "), messages " << messageIds.size() << ", rows " << rows
              << ", duplicates " << rows - distinct << ", lost " << lost << ", left in the inbox " << left
              << ", copies of cut-off moves found " << found;
    expectMovedOnce(user, messageIds);
    std::cout << std::endl;
    EXPECT_LE(rows - distinct, kMaxDuplicatesPerKill * (killed[0] + killed[1])) << "more duplicates than a commit group per kill";
}

}  // namespace
