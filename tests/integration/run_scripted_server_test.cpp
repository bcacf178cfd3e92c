// Mailbox runs against scripted servers, for what a real server does not do on request: a header of a
// batch that does not come back, counts far beyond the messages, repeated UIDs and UIDLs.

#include "app/ActivityLog.h"
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "engine/RunControl.h"
#include "mail/GMimeInit.h"
#include "store/ConfigDatabase.h"
#include "in_process_run.h"
#include "support/CoreApplication.h"
#include "support/FileLocks.h"
#include "support/ScriptedServer.h"
#include "support/SqlProbe.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "startup/LoadSettings.h"
#include "tools/ConfigSeed.h"

#include <QByteArrayList>
#include <QDate>
#include <QFile>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include <csignal>

namespace {

QByteArray orderMessage(int number)
{
    return "From: Shop <shop@webshop.example>\r\nTo: orders@demo.example\r\nSubject: Order " + QByteArray::number(number)
           + "\r\nMessage-ID: <scripted-" + QByteArray::number(number) + "@webshop.example>\r\n"
           + "Date: Mon, 7 Dec 2026 10:00:00 +0000\r\n\r\nOrder number: " + QByteArray::number(number) + "\r\n";
}

// Order 2 with 6 MiB of folded header lines in front: beyond the header bound, far below a message's.
QByteArray hugeHeaderMessage()
{
    QByteArray junk = "X-Junk: start\r\n";
    const QByteArray fold = '\t' + QByteArray(998, 'j') + "\r\n";
    while (junk.size() < 6 * 1024 * 1024)
        junk += fold;
    return junk + orderMessage(2);
}

// POP3 with three messages; the server refuses the header of message 2.
QByteArray pop3Answer(const QByteArray& line)
{
    const QList<QByteArray> words = line.split(' ');
    const QByteArray command = words.value(0).toUpper();
    const int number = words.value(1).toInt();
    if (command == "USER" || command == "PASS" || command == "DELE")
        return "+OK\r\n";
    if (command == "STAT")
        return "+OK 3 300\r\n";
    if (command == "UIDL")
        return "+OK\r\n1 u1\r\n2 u2\r\n3 u3\r\n.\r\n";
    if (command == "TOP" && number == 2)
        return "-ERR header gone\r\n";
    if ((command == "TOP" || command == "RETR") && number >= 1 && number <= 3)
        return "+OK\r\n" + orderMessage(number) + ".\r\n";
    if (command == "QUIT")
        return {};
    return "-ERR unknown\r\n";
}

QByteArray imapLiteral(const QByteArray& bytes)
{
    return '{' + QByteArray::number(bytes.size()) + "}\r\n" + bytes;
}

// The UIDs of a UID set such as "11:13,15".
QList<int> uidsOf(const QByteArray& set)
{
    QList<int> uids;
    for (const QByteArray& part : set.split(',')) {
        const QList<QByteArray> range = part.split(':');
        for (int uid = range.value(0).toInt(); uid <= range.value(range.size() - 1).toInt(); ++uid)
            uids << uid;
    }
    return uids;
}

// IMAP with three messages (UIDs 11, 12, 13); the header batch leaves out the third.
QByteArray imapAnswer(const QByteArray& line)
{
    const qsizetype space = line.indexOf(' ');
    const QByteArray tag = line.left(space);
    const QByteArray command = line.mid(space + 1);
    const QByteArray ok = tag + " OK done\r\n";
    if (command.startsWith("LOGIN") || command.startsWith("UID STORE") || command.startsWith("UID EXPUNGE")
        || command.startsWith("EXPUNGE") || command.startsWith("CLOSE"))
        return ok;
    if (command.startsWith("CAPABILITY"))
        return "* CAPABILITY IMAP4rev1 UIDPLUS\r\n" + ok;
    if (command.startsWith("SELECT"))
        return "* 3 EXISTS\r\n" + ok;
    if (command.startsWith("FETCH 1:3")) {
        QByteArray items;
        for (int n = 1; n <= 2; ++n)
            items += "* " + QByteArray::number(n) + " FETCH (UID " + QByteArray::number(10 + n)
                     + " FLAGS () BODY[HEADER] " + imapLiteral(orderMessage(n)) + ")\r\n";
        return items + ok;
    }
    if (command.startsWith("UID FETCH ")) {
        QByteArray items;
        for (const int uid : uidsOf(command.split(' ').value(2)))
            items += "* " + QByteArray::number(uid - 10) + " FETCH (UID " + QByteArray::number(uid) + " BODY[] "
                     + imapLiteral(orderMessage(uid - 10)) + ")\r\n";
        return items + ok;
    }
    if (command.startsWith("LOGOUT"))
        return "* BYE bye\r\n" + ok;
    return tag + " BAD unknown\r\n";
}

// A header of an IMAP batch: sequence number, UID and the order message it carries.
struct ImapHeader
{
    int sequence;
    int uid;
    int order;
};

// An IMAP mailbox that announces `exists`, answers header batches from `headers` and UID FETCH from
// `bodyOfUid` (UID -> order message).
// `special` answers the commands that begin with its keys (after the tag) in its own words; the tag
// stands for "TAG" there. A key "UID FETCH <uid>" answers in place of that UID's body, and ends the answer.
ScriptedServer::Answer imapMailbox(QByteArray exists, QList<ImapHeader> headers, QMap<int, int> bodyOfUid,
                                   QMap<QByteArray, QByteArray> special = {})
{
    return [=](const QByteArray& line) -> QByteArray {
        const QList<QByteArray> words = line.split(' ');
        const QByteArray tag = words.value(0);
        const QByteArray command = line.mid(tag.size() + 1);
        const QByteArray ok = tag + " OK done\r\n";
        for (auto it = special.begin(); it != special.end(); ++it) {
            if (command.startsWith(it.key()) && !it.key().startsWith("UID FETCH "))
                return QByteArray(it.value()).replace("TAG", tag);
        }
        if (command.startsWith("SELECT"))
            return "* " + exists + " EXISTS\r\n" + ok;
        if (command.startsWith("FETCH ")) {
            const QList<QByteArray> range = words.value(2).split(':');
            const qint64 first = range.value(0).toLongLong();
            const qint64 last = range.value(1).toLongLong();
            QByteArray items;
            for (const ImapHeader& h : headers) {
                if (h.sequence >= first && h.sequence <= last)
                    items += "* " + QByteArray::number(h.sequence) + " FETCH (UID " + QByteArray::number(h.uid)
                             + " FLAGS () BODY[HEADER] " + imapLiteral(orderMessage(h.order)) + ")\r\n";
            }
            return items + ok;
        }
        if (command.startsWith("UID FETCH ")) {
            QByteArray items;
            for (const int uid : uidsOf(words.value(3))) {
                const QByteArray own = special.value("UID FETCH " + QByteArray::number(uid));
                if (!own.isEmpty())
                    return items + QByteArray(own).replace("TAG", tag);
                if (bodyOfUid.contains(uid))
                    items += "* 1 FETCH (UID " + QByteArray::number(uid) + " BODY[] "
                             + imapLiteral(orderMessage(bodyOfUid[uid])) + ")\r\n";
            }
            return items + ok;
        }
        if (command.startsWith("LOGOUT"))
            return "* BYE bye\r\n" + ok;
        if (command.startsWith("CAPABILITY"))
            return "* CAPABILITY IMAP4rev1 UIDPLUS\r\n" + ok;
        return ok;
    };
}

// A POP3 mailbox with its STAT count, its UIDL list, and the order message of each number for TOP and
// for RETR.
// `special` answers whole command lines in its own words.
ScriptedServer::Answer pop3Mailbox(QByteArray stat, QByteArray uidls, QMap<int, int> topOrder, QMap<int, int> retrOrder,
                                   QMap<QByteArray, QByteArray> special = {})
{
    return [=](const QByteArray& line) -> QByteArray {
        if (special.contains(line))
            return special[line];
        const QList<QByteArray> words = line.split(' ');
        const QByteArray command = words.value(0).toUpper();
        const int number = words.value(1).toInt();
        if (command == "USER" || command == "PASS" || command == "DELE")
            return "+OK\r\n";
        if (command == "STAT")
            return "+OK " + stat + " 300\r\n";
        if (command == "UIDL")
            return "+OK\r\n" + uidls + ".\r\n";
        if (command == "TOP" && topOrder.contains(number))
            return "+OK\r\n" + orderMessage(topOrder[number]) + ".\r\n";
        if (command == "RETR" && retrOrder.contains(number))
            return "+OK\r\n" + orderMessage(retrOrder[number]) + ".\r\n";
        if (command == "QUIT")
            return {};
        return "-ERR no such message\r\n";
    };
}

class ScriptedRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        InitMailLibrary();
    }

    void SetUp() override { ASSERT_TRUE(SetUpInProcessRun(m_home, m_target)); }
    void TearDown() override { TearDownInProcessRun(); }

    // Runs one connection of a new account on the scripted server and gives the log lines of the run.
    QStringList runConnection(int serverType, quint16 port, int oldMessages, int maxMessages = 100,
                              const QString& oldFolder = {})
    {
        return runConnection(addConnection(serverType, port, oldMessages, maxMessages, oldFolder));
    }

    // A connection of a new account on the scripted server.
    int addConnection(int serverType, quint16 port, int oldMessages, int maxMessages, const QString& oldFolder)
    {
        ConfigSeed::Account account{"orders@demo.example", serverType, "127.0.0.1", port, "joe", "pw", maxMessages, 0};
        const int accountId = ConfigSeed::AddAccount(configDatabase(), account).valueOr(-1);
        ConfigSeed::Connection connection;
        connection.name = "scripted";
        connection.accountId = accountId;
        connection.odbc = m_target;
        connection.table = "orders";
        connection.oldMessages = oldMessages;
        connection.oldFolder = oldFolder;
        connection.fields = {{"order_number", 1000, "Order number:", {}}};
        const Result<int> id = ConfigSeed::AddConnection(configDatabase(), connection);
        EXPECT_TRUE(id.ok()) << id.error().toStdString();
        return id.valueOr(-1);
    }

    // Runs the connection and gives the log lines of the run (and the runs before it).
    QStringList runConnection(int id)
    {
        RunControl runs(appSettings());
        m_runs = &runs;
        runs.StartRun(id);
        // Generous: a run that does not end here would go on for hours.
        const QDeadlineTimer deadline(60000);
        while (runs.isRunning() && !deadline.hasExpired())
            QThread::msleep(20);
        EXPECT_FALSE(runs.isRunning()) << "the run did not end";
        runs.RequestStop();
        runs.WaitForRunEnd();
        m_runs = nullptr;
        return appSettings().activityLog().listLines();
    }

    // As the stop button does, from the server's thread while the run waits for its answer.
    void requestStop()
    {
        if (RunControl* runs = m_runs.load())
            runs->RequestStop();
    }

    // How many recorded commands begin with the prefix.
    static int countCommands(const QByteArrayList& commands, const QByteArray& prefix)
    {
        return int(std::count_if(commands.begin(), commands.end(),
                                 [&prefix](const QByteArray& c) { return c.contains(prefix); }));
    }

    long long rows() const { return SqlProbe::scalar(m_target, "SELECT COUNT(*) FROM orders"); }

    static QString joined(const QStringList& lines) { return lines.join('\n'); }

    TempHome m_home;
    QString m_target;
    std::atomic<RunControl*> m_runs{nullptr};
};

TEST_F(ScriptedRun, Pop3LogsAMissingHeaderAndDeletesOnlyWhatItImported)
{
    ScriptedServer server("+OK ready\r\n", pop3Answer);
    const QStringList lines = runConnection(3, server.port(), 1);

    EXPECT_EQ(rows(), 2) << joined(lines).toStdString();
    EXPECT_TRUE(joined(lines).contains(" #1424 2 E: TOP: -ERR header gone\n")) << joined(lines).toStdString();
    const QByteArrayList commands = server.commands();
    EXPECT_TRUE(commands.contains("DELE 1"));
    EXPECT_TRUE(commands.contains("DELE 3"));
    EXPECT_FALSE(commands.contains("DELE 2"));
}

// An unreadable header after the last message this run marked may be another client's marked message;
// UID EXPUNGE removes only the run's own, so the run's marks do not wait for a later run.
TEST_F(ScriptedRun, ImapMissingHeaderIsLoggedAndTheUidExpungeTakesOnlyTheRunsMarks)
{
    ScriptedServer server("* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n", imapAnswer);
    const QStringList lines = runConnection(0, server.port(), 1);

    EXPECT_EQ(rows(), 2) << joined(lines).toStdString();
    const QString text = joined(lines);
    EXPECT_TRUE(text.contains(" #1423 2(1). E: ")) << text.toStdString();
    const QByteArrayList commands = server.commands();
    // The batch's flags in one command: the \Seen its fetch no longer sets, and the marks.
    EXPECT_EQ(countCommands(commands, "UID STORE"), 1);
    EXPECT_EQ(countCommands(commands, "UID STORE 11:12 +FLAGS (\\Seen \\Deleted)"), 1) << commands.join('\n').toStdString();
    EXPECT_EQ(countCommands(commands, "UID EXPUNGE 11:12"), 1) << commands.join('\n').toStdString();
    EXPECT_EQ(countCommands(commands, "EXPUNGE"), 1);  // no plain one
    EXPECT_TRUE(text.contains("#1413"));
    EXPECT_TRUE(text.contains(" 2 #1431\n")) << text.toStdString();
}

TEST_F(ScriptedRun, TheLargestBatchSizeAsksForOneBatch)
{
    ScriptedServer server("* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n", imapAnswer);
    const QStringList lines = runConnection(0, server.port(), 0, INT_MAX);

    EXPECT_EQ(lines.filter(" #1407 ").size(), 1) << joined(lines).toStdString();
    EXPECT_TRUE(joined(lines).contains(" #1407 1-3\n")) << joined(lines).toStdString();
    EXPECT_EQ(countCommands(server.commands(), "FETCH 1:3"), 1);
}

const QByteArray kImapGreeting = "* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n";

// An IMAP mailbox of `count` orders, UIDs from 101.
ScriptedServer::Answer imapOrders(int count)
{
    QList<ImapHeader> headers;
    QMap<int, int> bodies;
    for (int n = 1; n <= count; ++n) {
        headers << ImapHeader{n, 100 + n, n};
        bodies.insert(100 + n, n);
    }
    return imapMailbox(QByteArray::number(count), headers, bodies);
}

TEST_F(ScriptedRun, ImapFetchesBodiesInWindowsAndMarksEachBatchWithOneStore)
{
    ScriptedServer server(kImapGreeting, imapOrders(20));
    const QStringList lines = runConnection(0, server.port(), 1, 18);

    EXPECT_EQ(rows(), 20) << joined(lines).toStdString();
    const QByteArrayList commands = server.commands();
    const std::string sent = commands.join('\n').toStdString();
    // At most 16 bodies a command, whatever the batch size; peeked, so the store sets \Seen.
    EXPECT_EQ(countCommands(commands, "UID FETCH"), 3) << sent;
    EXPECT_EQ(countCommands(commands, "UID FETCH 101:116 (UID BODY.PEEK[])"), 1) << sent;
    EXPECT_EQ(countCommands(commands, "UID FETCH 117:118 (UID BODY.PEEK[])"), 1) << sent;
    EXPECT_EQ(countCommands(commands, "UID FETCH 119:120 (UID BODY.PEEK[])"), 1) << sent;
    EXPECT_EQ(countCommands(commands, "UID STORE"), 2) << sent;
    EXPECT_EQ(countCommands(commands, "UID STORE 101:118 +FLAGS (\\Seen \\Deleted)"), 1) << sent;
    EXPECT_EQ(countCommands(commands, "UID STORE 119:120 +FLAGS (\\Seen \\Deleted)"), 1) << sent;
    EXPECT_EQ(countCommands(commands, "UID EXPUNGE 101:120"), 1) << sent;
    // Each message keeps its own lines.
    EXPECT_EQ(lines.filter("#1422 ").size(), 20);
    EXPECT_EQ(lines.filter("#1426 ").size(), 20);
}

TEST_F(ScriptedRun, ImapKeepingMessagesSetsOnlyTheSeenFlagItsFetchesSetBefore)
{
    ScriptedServer server(kImapGreeting, imapOrders(3));
    const QStringList lines = runConnection(0, server.port(), 0);

    EXPECT_EQ(rows(), 3) << joined(lines).toStdString();
    const QByteArrayList commands = server.commands();
    EXPECT_EQ(countCommands(commands, "UID STORE"), 1);
    EXPECT_EQ(countCommands(commands, "UID STORE 101:103 +FLAGS (\\Seen)"), 1) << commands.join('\n').toStdString();
    EXPECT_EQ(countCommands(commands, "(UID BODY[])"), 0);
    EXPECT_EQ(countCommands(commands, "EXPUNGE"), 0);
}

// The stop comes while the second message's body is fetched (one message a batch): the first is done
// completely (imported, moved, expunged), the second is not imported or marked, as if it had never been
// fetched, and the third is not fetched at all.
TEST_F(ScriptedRun, AStopRequestEndsTheRunAtAMessageBoundary)
{
    const ScriptedServer::Answer mailbox = imapOrders(3);
    ScriptedServer server(kImapGreeting, [&](const QByteArray& line) {
        if (line.contains("UID FETCH 102 "))
            requestStop();
        return mailbox(line);
    });
    const QStringList lines = runConnection(0, server.port(), 2, 1, "Archive");

    const QString text = joined(lines);
    EXPECT_EQ(rows(), 1) << text.toStdString();
    const QByteArrayList commands = server.commands();
    const std::string sent = commands.join('\n').toStdString();
    EXPECT_EQ(countCommands(commands, "UID FETCH 103 "), 0) << sent;
    EXPECT_EQ(countCommands(commands, "UID COPY 101 "), 1) << sent;
    EXPECT_EQ(countCommands(commands, "UID STORE 102"), 0) << sent;
    EXPECT_EQ(countCommands(commands, "UID COPY 102"), 0) << sent;
    EXPECT_EQ(countCommands(commands, "UID EXPUNGE 101"), 1) << sent;
    EXPECT_EQ(countCommands(commands, "UID EXPUNGE 101:"), 0) << sent;
    EXPECT_EQ(lines.filter("#1427 ").size(), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(" 1 #1336\n")) << text.toStdString();
}

// MAILDEADLINE reaches the run's session: a message that stops halfway is cut after its 2 s, before the
// scripted server gives up waiting for a command (5 s) and closes the connection.
TEST_F(ScriptedRun, AMessageThatStopsHalfwayIsCutAtMailDeadline)
{
    appSettings().change([](SettingsValues& values) { values.m_nMailDeadlineSeconds = 2; });
    ScriptedServer server("+OK ready\r\n", pop3Mailbox("1", "1 u1\r\n", {{1, 1}}, {},
                                                         {{"RETR 1", "+OK\r\n" + orderMessage(1).left(60)}}));
    const QStringList lines = runConnection(3, server.port(), 1);

    const QString text = joined(lines);
    EXPECT_TRUE(text.contains("Socket operation timeout.")) << text.toStdString();
    EXPECT_FALSE(text.contains("Connection closed by the server.")) << text.toStdString();
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(server.commands().contains("DELE 1"));
}

// A POP3 server that stops answering while the headers of the second batch are read: the run ends at
// that one time-out with one line, instead of a new session and the same wait for every batch left. The
// deletes of what was imported wait for the next run, as a new session would wait as well.
TEST_F(ScriptedRun, APop3ServerFrozenDuringTopEndsTheRunWithinOneDeadline)
{
    appSettings().change([](SettingsValues& values) { values.m_nMailDeadlineSeconds = 2; });
    QByteArray uidls;
    QMap<int, int> orders;
    for (int n = 1; n <= 8; ++n) {
        uidls += QByteArray::number(n) + " u" + QByteArray::number(n) + "\r\n";
        orders.insert(n, n);
    }
    std::atomic<bool> thawed{false};
    const ScriptedServer::Answer mailbox = pop3Mailbox("8", uidls, orders, orders);
    ScriptedServer server("+OK ready\r\n", [&](const QByteArray& line) {
        if (line != "TOP 2 2")
            return mailbox(line);
        // Frozen until the run has ended; the server takes no other connection meanwhile.
        const QDeadlineTimer limit(30000);
        while (!thawed && !limit.hasExpired())
            QThread::msleep(20);
        return QByteArray();
    });
    QElapsedTimer clock;
    clock.start();
    const QStringList lines = runConnection(3, server.port(), 1, 1);
    const qint64 tookMs = clock.elapsed();
    thawed = true;

    const QString text = joined(lines);
    EXPECT_LT(tookMs, 2000 + 3000) << text.toStdString();
    EXPECT_EQ(lines.filter(" #1417 #1367 Socket operation timeout.").size(), 1) << text.toStdString();
    EXPECT_EQ(lines.filter(" #1408 ").size(), 2) << text.toStdString();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(countCommands(server.commands(), "DELE "), 0);
}

// POP3 sends its TOP and RETR commands of a window together only where CAPA lists PIPELINING.
struct Pop3PipeliningCase
{
    const char* name;
    QByteArray capa;
    bool pipelined;
};

class Pop3Pipelining : public ScriptedRun, public ::testing::WithParamInterface<Pop3PipeliningCase>
{
};

TEST_P(Pop3Pipelining, CommandsGoTogetherOnlyWhereTheServerOffersIt)
{
    QByteArray uidls;
    QMap<int, int> orders;
    for (int n = 1; n <= 5; ++n) {
        uidls += QByteArray::number(n) + " u" + QByteArray::number(n) + "\r\n";
        orders.insert(n, n);
    }
    ScriptedServer server("+OK ready\r\n", pop3Mailbox("5", uidls, orders, orders, {{"CAPA", GetParam().capa}}));
    const QStringList lines = runConnection(3, server.port(), 1);

    EXPECT_EQ(rows(), 5) << joined(lines).toStdString();
    EXPECT_EQ(lines.filter("#1425 ").size(), 5);
    const QByteArrayList commands = server.commands();
    EXPECT_EQ(countCommands(commands, "RETR "), 5);
    EXPECT_EQ(countCommands(commands, "DELE "), 5);
    const QByteArrayList ahead = server.commandsSentAhead();
    if (GetParam().pipelined) {
        EXPECT_TRUE(ahead.contains("TOP 5 2")) << ahead.join(", ").toStdString();
        EXPECT_TRUE(ahead.contains("RETR 5")) << ahead.join(", ").toStdString();
    } else {
        EXPECT_TRUE(ahead.isEmpty()) << ahead.join(", ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pop3Pipelining,
    ::testing::Values(Pop3PipeliningCase{"PipelinedWhereCapaListsIt", "+OK\r\nUIDL\r\nTOP\r\nPIPELINING\r\n.\r\n", true},
                      Pop3PipeliningCase{"SerialWithoutPipelining", "+OK\r\nUIDL\r\nTOP\r\n.\r\n", false},
                      Pop3PipeliningCase{"SerialWithoutCapa", "-ERR unknown command\r\n", false}),
    [](const ::testing::TestParamInfo<Pop3PipeliningCase>& info) { return std::string(info.param.name); });

// Hostile servers: every run ends, logs what happened in a bounded number of lines, and stores no
// message's content under another's journal entry.
struct HostileCase
{
    const char* name;
    int serverType;   // 0 IMAP, 3 POP3
    int oldMessages;  // 0 keep, 1 delete
    std::function<ScriptedServer::Answer()> mailbox;
    QStringList orders;  // the order numbers that reach the target
    const char* logLine;
    QByteArrayList sent;
    QByteArrayList notSent;
    int times = 1;  // how often logLine appears
    const char* notLogged = "No mailbox selected";
};

class HostileServer : public ScriptedRun, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileServer, RunEndsWithALogLineAndNoMixUp)
{
    const HostileCase& c = GetParam();
    ScriptedServer server(c.serverType == 0 ? "* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n" : "+OK ready\r\n",
                          c.mailbox());
    const QStringList lines = runConnection(c.serverType, server.port(), c.oldMessages, 10, "Archive");

    const QString text = joined(lines);
    EXPECT_LT(lines.size(), 60) << "a log flood";
    EXPECT_EQ(text.count(c.logLine), c.times) << text.toStdString();
    EXPECT_FALSE(text.contains(c.notLogged)) << text.toStdString();
    QStringList orders;
    for (const QStringList& row : SqlProbe::rows(m_target, "SELECT order_number FROM orders ORDER BY order_number").valueOr({}))
        orders << row.value(0);
    EXPECT_EQ(orders, c.orders) << text.toStdString();
    const QByteArrayList commands = server.commands();
    for (const QByteArray& command : c.sent)
        EXPECT_GT(countCommands(commands, command), 0) << command.toStdString();
    for (const QByteArray& command : c.notSent)
        EXPECT_EQ(countCommands(commands, command), 0) << command.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileServer,
    ::testing::Values(
        HostileCase{"ImapExistsFarBeyondItsMessages", 0, 0,
                    [] { return imapMailbox("2147483647", {{1, 11, 1}, {2, 12, 2}, {3, 13, 3}}, {{11, 1}, {12, 2}, {13, 3}}); },
                    {"1", "2", "3"}, "The server sent no header for messages 11-20; the run of this connection ends.", {}, {}},
        HostileCase{"Pop3StatFarBeyondTheUidlList", 3, 0,
                    [] { return pop3Mailbox("2147483647", "1 u1\r\n2 u2\r\n3 u3\r\n", {{1, 1}, {2, 2}, {3, 3}}, {{1, 1}, {2, 2}, {3, 3}}); },
                    {"1", "2", "3"}, "3 #1406 orders@demo.example", {"TOP 3 2"}, {"TOP 4 2"}},
        HostileCase{"Pop3WithoutHeadersAtAll", 3, 0,
                    [] {
                        QByteArray uidls;
                        for (int n = 1; n <= 30; ++n)
                            uidls += QByteArray::number(n) + " u" + QByteArray::number(n) + "\r\n";
                        return pop3Mailbox("30", uidls, {}, {});
                    },
                    {}, "The server sent no header for messages 1-10; the run of this connection ends.", {}, {"TOP 11 2"}},
        HostileCase{"ImapRepeatedUid", 0, 1,
                    [] { return imapMailbox("3", {{1, 11, 1}, {2, 11, 2}, {3, 13, 3}}, {{11, 1}, {13, 3}}); },
                    {"3"}, "Passed over: the server gave UID 11 to more than one message; it stays on the server.",
                    {"UID STORE 13 "}, {"EXPUNGE", "UID FETCH 11", "UID STORE 11"}, 2},
        HostileCase{"Pop3RepeatedUidl", 3, 1,
                    [] { return pop3Mailbox("3", "1 u1\r\n2 u1\r\n3 u3\r\n", {{1, 1}, {2, 2}, {3, 3}}, {{1, 1}, {2, 2}, {3, 3}}); },
                    {"3"}, "Passed over: the server lists UIDL u1 for more than one message; it stays on the server.",
                    {"DELE 3"}, {"DELE 1", "DELE 2", "RETR 1", "RETR 2"}, 2},
        HostileCase{"Pop3RetrSendsAnotherMessage", 3, 1,
                    [] { return pop3Mailbox("2", "1 u1\r\n2 u2\r\n", {{1, 1}, {2, 2}}, {{1, 1}, {2, 1}}); },
                    {"1"}, "Passed over: the server sent a message with another Message-ID than its header;",
                    {"DELE 1"}, {"DELE 2"}},
        HostileCase{"ImapByeMidRun", 0, 1,
                    [] {
                        return imapMailbox("3", {{1, 11, 1}, {2, 12, 2}, {3, 13, 3}}, {{11, 1}, {12, 2}, {13, 3}},
                                           {{"UID FETCH 12", "* BYE Server shutting down for maintenance\r\n<DROP>"}});
                    },
                    {"1"}, "Server closed the connection: BYE Server shutting down for maintenance", {}, {"UID FETCH 13"}},
        HostileCase{"Pop3ClosesMidRun", 3, 0,
                    [] {
                        return pop3Mailbox("3", "1 u1\r\n2 u2\r\n3 u3\r\n", {{1, 1}, {2, 2}, {3, 3}}, {{1, 1}, {3, 3}},
                                           {{"RETR 2", "-ERR [SYS/TEMP] Server shutting down\r\n<DROP>"}});
                    },
                    {"1"}, "-ERR [SYS/TEMP] Server shutting down", {}, {"RETR 3"}},
        HostileCase{"Pop3SendsUtf8WhenCapaListsIt", 3, 0,
                    [] {
                        // The server replaces the message by a notice (order 99) unless the client sent UTF8.
                        auto utf8 = std::make_shared<bool>(false);
                        const ScriptedServer::Answer mailbox = pop3Mailbox("1", "1 u1\r\n", {{1, 1}}, {{1, 1}});
                        const ScriptedServer::Answer notice = pop3Mailbox("1", "1 u1\r\n", {{1, 1}}, {{1, 99}});
                        return ScriptedServer::Answer([=](const QByteArray& line) -> QByteArray {
                            if (line == "CAPA")
                                return "+OK\r\nUIDL\r\nUTF8 USER\r\n.\r\n";
                            if (line == "UTF8") {
                                *utf8 = true;
                                return "+OK UTF8 enabled\r\n";
                            }
                            return *utf8 ? mailbox(line) : notice(line);
                        });
                    },
                    {"1"}, "#1422 ", {"UTF8"}, {}},
        HostileCase{"ImapHeaderLargerThanItsBound", 0, 1,
                    [] {
                        QByteArray batch;
                        for (int n = 1; n <= 3; ++n)
                            batch += "* " + QByteArray::number(n) + " FETCH (UID " + QByteArray::number(10 + n)
                                     + " FLAGS () BODY[HEADER] "
                                     + imapLiteral(n == 2 ? hugeHeaderMessage() : orderMessage(n)) + ")\r\n";
                        return imapMailbox("3", {}, {{11, 1}, {12, 2}, {13, 3}}, {{"FETCH 1:3", batch + "TAG OK done\r\n"}});
                    },
                    {"1", "3"}, "The header of message 2 is larger than 4 MiB",
                    {"UID FETCH 11,13 (UID BODY.PEEK[])", "UID STORE 11,13 +FLAGS (\\Seen \\Deleted)"},
                    {"UID FETCH 12", "UID STORE 12"}},
        HostileCase{"Pop3HeaderLargerThanItsBound", 3, 1,
                    [] {
                        return pop3Mailbox("3", "1 u1\r\n2 u2\r\n3 u3\r\n", {{1, 1}, {3, 3}}, {{1, 1}, {2, 2}, {3, 3}},
                                           {{"TOP 2 2", "+OK\r\n" + hugeHeaderMessage() + ".\r\n"}});
                    },
                    {"1", "3"}, "The header of message 2 is larger than 4 MiB", {"DELE 3"}, {"DELE 2", "RETR 2"}},
        // The oversized reply sits inside a pipelined window of TOP replies; those after it stay in step.
        HostileCase{"Pop3HeaderLargerThanItsBoundWhilePipelining", 3, 1,
                    [] {
                        return pop3Mailbox("4", "1 u1\r\n2 u2\r\n3 u3\r\n4 u4\r\n", {{1, 1}, {3, 3}, {4, 4}},
                                           {{1, 1}, {2, 2}, {3, 3}, {4, 4}},
                                           {{"CAPA", "+OK\r\nUIDL\r\nTOP\r\nPIPELINING\r\n.\r\n"},
                                            {"TOP 2 2", "+OK\r\n" + hugeHeaderMessage() + ".\r\n"}});
                    },
                    {"1", "3", "4"}, "The header of message 2 is larger than 4 MiB", {"DELE 3", "DELE 4"},
                    {"DELE 2", "RETR 2"}},
        HostileCase{"ImapMoveFolderRefused", 0, 2,
                    [] {
                        return imapMailbox("3", {{1, 11, 1}, {2, 12, 2}, {3, 13, 3}}, {{11, 1}, {12, 2}, {13, 3}},
                                           {{"CREATE", "TAG NO Invalid mailbox name: names begin with INBOX.\r\n"},
                                            {"UID COPY", "TAG NO [TRYCREATE] Mailbox does not exist\r\n"}});
                    },
                    {"1", "2", "3"}, "Messages could not be moved to the folder Archive: COPY failed: NO [TRYCREATE] Mailbox does not exist",
                    {"UID COPY 11:13 "},
                    {"EXPUNGE"}}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace

// A WAL-mode SQLite target keeps the run's locks up to its server step: the sync of its rows before the
// removal goes through SQLite's own descriptors. Without its locks another process would take the
// target for unused and remove its -wal under the run. The server holds its answer back while the
// check runs.
struct TargetLockCase
{
    const char* name;
    int serverType;   // 0 IMAP, 3 POP3
    int oldMessages;  // 1 delete, 2 move
    QByteArray step;  // the command of the server step
};

class TargetLocksAtTheServerStep : public ScriptedRun, public ::testing::WithParamInterface<TargetLockCase>
{
};

TEST_P(TargetLocksAtTheServerStep, AreStillHeld)
{
    const TargetLockCase& c = GetParam();
    const QString targetFile = m_home.path() + "/target.db";
    ASSERT_TRUE(SqlProbe::execute(m_target, "PRAGMA journal_mode=WAL").ok());
    QByteArray uidls;
    QMap<int, int> orders;
    for (int n = 1; n <= 3; ++n) {
        uidls += QByteArray::number(n) + " u" + QByteArray::number(n) + "\r\n";
        orders.insert(n, n);
    }
    const QByteArray capabilities = "* CAPABILITY IMAP4rev1 UIDPLUS MOVE\r\nTAG OK done\r\n";
    const ScriptedServer::Answer mailbox = c.serverType == 3
        ? pop3Mailbox("3", uidls, orders, orders)
        : imapMailbox("3", {{1, 101, 1}, {2, 102, 2}, {3, 103, 3}}, {{101, 1}, {102, 2}, {103, 3}},
                      {{"CAPABILITY", capabilities}});
    std::atomic<int> checks{0};
    std::atomic<bool> held{true};
    ScriptedServer server(c.serverType == 3 ? QByteArray("+OK ready\r\n") : kImapGreeting, [&](const QByteArray& line) {
        if (line.contains(c.step)) {
            ++checks;
            held = held && HoldsSqliteLocks(targetFile);
        }
        return mailbox(line);
    });
    const QStringList lines = runConnection(c.serverType, server.port(), c.oldMessages, 100, "Archive");

    EXPECT_EQ(rows(), 3) << joined(lines).toStdString();
    EXPECT_GE(checks.load(), 1) << server.commands().join('\n').toStdString();
    EXPECT_TRUE(held.load());
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetLocksAtTheServerStep,
                         ::testing::Values(TargetLockCase{"ImapExpunge", 0, 1, "EXPUNGE"},
                                           TargetLockCase{"ImapMove", 0, 2, "UID MOVE"},
                                           TargetLockCase{"Pop3Quit", 3, 1, "QUIT"}),
                         [](const ::testing::TestParamInfo<TargetLockCase>& info) { return std::string(info.param.name); });

// A service stop (SIGTERM, SIGINT, SIGHUP) ends a command-line import at a message boundary: what was
// imported is committed, journaled and removed from the server, and the process then ends by the signal,
// as its caller asked. The signal comes while the run waits for its second window's bodies.
struct StopSignalCase
{
    const char* name;
    int signal;
    bool twice = false;  // a second request ends the process at once
};

class StopSignal : public ScriptedRun, public ::testing::WithParamInterface<StopSignalCase>
{
protected:
    // Whether the file shows the text within ms.
    static bool fileShows(const QString& path, const QByteArray& text, int ms)
    {
        for (const QDeadlineTimer deadline(ms); !deadline.hasExpired(); QThread::msleep(10)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                return true;
        }
        return false;
    }

    // The connection's id.
    int addConnection(quint16 port)
    {
        ConfigSeed::Account account{"orders@demo.example", 0, "127.0.0.1", port, "joe", "pw", 100, 0};
        ConfigSeed::Connection connection;
        connection.name = "scripted";
        connection.accountId = ConfigSeed::AddAccount(configDatabase(), account).valueOr(-1);
        connection.odbc = m_target;
        connection.table = "orders";
        connection.oldMessages = 1;
        connection.fields = {{"order_number", 1000, "Order number:", {}}};
        return ConfigSeed::AddConnection(configDatabase(), connection).valueOr(-1);
    }

    // Runs the program; its exit status, with the signal number as the code where it ended by one.
    static std::pair<QProcess::ExitStatus, int> runProgram(QProcess& process, std::atomic<qint64>& pid)
    {
        process.start(QStringLiteral(TAVROLIN_BINARY_DIR "/tavrolin"), {"/silent"});
        pid = process.processId();
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
        }
        return {process.exitStatus(), process.exitCode()};
    }
};

TEST_P(StopSignal, EndsTheRunAtAMessageBoundaryAndThenTheProcessBySignal)
{
    const int signal = GetParam().signal;
    const ScriptedServer::Answer mailbox = imapOrders(40);
    const QString logPath = ActivityLog::dayFilePath(appSettings().values().m_strLogFolder, QDate::currentDate());
    std::atomic<qint64> pid{0};
    std::atomic<bool> sent{false};
    // Twice: the second request goes once the log shows that the first was taken, and the server answers
    // nothing more until the process has ended, so that nothing the run does after the stop reaches it.
    std::promise<void> ended;
    const std::shared_future<void> processEnded = ended.get_future().share();
    ScriptedServer server(kImapGreeting, [&](const QByteArray& line) {
        if (line.contains("UID FETCH 117:") && pid > 0 && !sent.exchange(true)) {
            ::kill(pid_t(pid.load()), signal);
            if (GetParam().twice) {
                if (fileShows(logPath, "Stop requested by ", 30000))
                    ::kill(pid_t(pid.load()), signal);
                processEnded.wait_for(std::chrono::minutes(2));
            }
        }
        return mailbox(line);
    });
    const int id = addConnection(server.port());
    ASSERT_GT(id, 0);

    QProcess stopped;
    const auto [status, code] = runProgram(stopped, pid);
    ended.set_value();
    QFile logFile(logPath);
    const QString log = logFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(logFile.readAll()) : QString();
    ASSERT_TRUE(sent.load());
    EXPECT_EQ(status, QProcess::CrashExit);
    EXPECT_EQ(code, signal);
    if (GetParam().twice) {
        EXPECT_EQ(countCommands(server.commands(), "UID STORE"), 0);
        return;
    }
    // What was imported before the stop (the first window at least; the stop is seen between two
    // messages) was journaled and removed from the server; the rest was not fetched.
    const long long imported = rows();
    EXPECT_GE(imported, 16);
    EXPECT_LT(imported, 40);
    const QByteArray uids = "101:" + QByteArray::number(100 + imported);
    const QByteArrayList commands = server.commands();
    const std::string sentCommands = commands.join('\n').toStdString();
    EXPECT_EQ(countCommands(commands, "UID STORE " + uids + " +FLAGS (\\Seen \\Deleted)"), 1) << sentCommands;
    EXPECT_EQ(countCommands(commands, "UID EXPUNGE " + uids), 1) << sentCommands;
    EXPECT_EQ(countCommands(commands, "UID FETCH 133:"), 0) << sentCommands;
    EXPECT_EQ(countCommands(commands, "LOGOUT"), 1) << sentCommands;
    EXPECT_EQ(log.count("Stop requested by "), 1) << log.toStdString();

    // The next run imports the rest, nothing twice.
    pid = 0;
    QProcess next;
    const auto [nextStatus, nextCode] = runProgram(next, pid);
    EXPECT_EQ(nextStatus, QProcess::NormalExit);
    EXPECT_EQ(nextCode, 0);
    EXPECT_EQ(rows(), 40);
    EXPECT_EQ(SqlProbe::scalar(m_target, "SELECT COUNT(DISTINCT order_number) FROM orders"), 40);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopSignal,
                         ::testing::Values(StopSignalCase{"Term", SIGTERM}, StopSignalCase{"Interrupt", SIGINT},
                                           StopSignalCase{"HangUp", SIGHUP}, StopSignalCase{"TermTwice", SIGTERM, true}),
                         [](const ::testing::TestParamInfo<StopSignalCase>& info) { return std::string(info.param.name); });

namespace {

// Orders 1-3 (UIDs 11-13) to be moved to Archive on a server without MOVE. The first run's UID COPY is
// refused, so their moves wait for the next run, which looks into Archive for copies first: lookUp
// answers its commands by their beginnings ("TAG" for the tag), reselect the SELECT that returns from it.
ScriptedServer::Answer movesLeftPending(const QMap<QByteArray, QByteArray>& lookUp, const QByteArray& reselect)
{
    auto selects = std::make_shared<int>(0);
    auto copies = std::make_shared<int>(0);
    const ScriptedServer::Answer mailbox = imapMailbox("3", {{1, 11, 1}, {2, 12, 2}, {3, 13, 3}}, {{11, 1}, {12, 2}, {13, 3}});
    return [=](const QByteArray& line) -> QByteArray {
        const QByteArray tag = line.left(line.indexOf(' '));
        const QByteArray command = line.mid(tag.size() + 1);
        const auto answer = [&tag](QByteArray text) { return text.replace("TAG", tag); };
        if (command.startsWith("SELECT")) {
            if (++*selects == 3 && !reselect.isEmpty())
                return answer(reselect);
            return answer("* 3 EXISTS\r\n* OK [UIDVALIDITY 7] UIDs valid\r\nTAG OK [READ-WRITE] done\r\n");
        }
        if (command.startsWith("UID COPY") && ++*copies == 1)
            return answer("TAG NO [SERVERBUG] Try again later\r\n");
        for (auto it = lookUp.begin(); it != lookUp.end(); ++it) {
            if (command.startsWith(it.key()))
                return answer(it.value());
        }
        return mailbox(line);
    };
}

// The look-up's commands as a server that has no copies answers them.
const QMap<QByteArray, QByteArray> kNoCopies{
    {"UID FETCH 11:13 (UID RFC822.SIZE INTERNALDATE)",
     "* 1 FETCH (UID 11 RFC822.SIZE 150 INTERNALDATE \"07-Dec-2026 10:00:00 +0000\")\r\n"
     "* 2 FETCH (UID 12 RFC822.SIZE 150 INTERNALDATE \"07-Dec-2026 10:00:01 +0000\")\r\n"
     "* 3 FETCH (UID 13 RFC822.SIZE 150 INTERNALDATE \"07-Dec-2026 10:00:02 +0000\")\r\nTAG OK done\r\n"},
    {"EXAMINE", "* 0 EXISTS\r\n* OK [UIDVALIDITY 9] UIDs valid\r\nTAG OK [READ-ONLY] done\r\n"},
    {"UID SEARCH", "* SEARCH\r\nTAG OK done\r\n"},
};

// A look-up into the move folder that fails: the batch is copied as without one, nothing is lost. A
// source folder that cannot be selected again as the run found it: nothing is copied or marked by the
// run's UIDs, whose messages may have changed; the run ends, and the moves wait for the next run.
struct FailedLookUpCase
{
    const char* name;
    QMap<QByteArray, QByteArray> lookUp;  // in place of kNoCopies' answers
    QByteArray reselect;                  // the SELECT back to the source folder, when it differs
    bool copied;
    const char* logLine;
};

class FailedLookUp : public ScriptedRun, public ::testing::WithParamInterface<FailedLookUpCase>
{
};

TEST_P(FailedLookUp, LosesNothing)
{
    const FailedLookUpCase& c = GetParam();
    QMap<QByteArray, QByteArray> lookUp = kNoCopies;
    lookUp.insert(c.lookUp);
    ScriptedServer server(kImapGreeting, movesLeftPending(lookUp, c.reselect));
    const int id = addConnection(0, server.port(), 2, 10, "Archive");
    runConnection(id);
    ASSERT_EQ(rows(), 3);
    const qsizetype firstRunCommands = server.commands().size();
    const QString text = joined(runConnection(id));

    EXPECT_EQ(rows(), 3) << text.toStdString();
    EXPECT_TRUE(text.contains(c.logLine)) << text.toStdString();
    EXPECT_FALSE(text.contains("No mailbox selected")) << text.toStdString();
    const QByteArrayList commands = server.commands().mid(firstRunCommands);
    const int copied = c.copied ? 1 : 0;
    EXPECT_EQ(countCommands(commands, "UID COPY 11:13 \"Archive\""), copied) << commands.join('\n').toStdString();
    EXPECT_EQ(countCommands(commands, "UID STORE 11:13 +FLAGS (\\Deleted)"), copied);
    EXPECT_EQ(countCommands(commands, "UID EXPUNGE 11:13"), copied);
    EXPECT_EQ(countCommands(commands, "CLOSE"), 0) << "a CLOSE expunges";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedLookUp,
    ::testing::Values(
        FailedLookUpCase{"SourceFactsRefused", {{"UID FETCH 11:13 (UID RFC822.SIZE", "TAG NO no sizes today\r\n"}}, {},
                         true, "could not be looked into for copies of an interrupted run; the messages are copied "
                               "again: FETCH failed: NO no sizes today"},
        FailedLookUpCase{"ExamineRefused", {{"EXAMINE", "TAG NO [NOPERM] Permission denied\r\n"}}, {}, true,
                         "EXAMINE failed: NO [NOPERM] Permission denied"},
        FailedLookUpCase{"SearchRefused", {{"UID SEARCH", "TAG BAD [CANNOT] Search too complex\r\n"}}, {}, true,
                         "SEARCH failed: BAD [CANNOT] Search too complex"},
        FailedLookUpCase{"HitsNotFetched",
                         {{"UID SEARCH", "* SEARCH 21\r\nTAG OK done\r\n"}, {"UID FETCH 21 ", "TAG NO busy\r\n"}}, {},
                         true, "FETCH failed: NO busy"},
        FailedLookUpCase{"SourceGotAnotherUidValidity", {},
                         "* 3 EXISTS\r\n* OK [UIDVALIDITY 8] UIDs valid\r\nTAG OK [READ-WRITE] done\r\n", false,
                         "ERROR: After a look into the folder Archive the run cannot go on in its own folder: "
                         "The folder Inbox changed while another was looked into (UIDVALIDITY 8, before 7; 3 "
                         "messages, before 3)."},
        FailedLookUpCase{"SourceLostMessages", {},
                         "* 2 EXISTS\r\n* OK [UIDVALIDITY 7] UIDs valid\r\nTAG OK [READ-WRITE] done\r\n", false,
                         "(UIDVALIDITY 7, before 7; 2 messages, before 3)"},
        FailedLookUpCase{"SourceNotSelectedAgain", {}, "TAG NO [UNAVAILABLE] Try later\r\n", false,
                         "the run cannot go on in its own folder: SELECT failed: NO [UNAVAILABLE] Try later"}),
    [](const ::testing::TestParamInfo<FailedLookUpCase>& info) { return std::string(info.param.name); });

}  // namespace
