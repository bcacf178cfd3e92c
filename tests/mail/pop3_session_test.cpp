/*
 * Drives Pop3Session against FakeMailServer, a local server whose script answers each connection
 * line by line. greet and greetAndLogin play the opening exchange, and serving turns a reply table
 * into a whole session. Each test points a session at the local port with short time-outs, then
 * checks the result and the exact lastErrorText. The cases cover partial batches, dropped
 * connections, failed logins, slow replies cut at the exchange deadline, a steady slow reply that
 * still arrives, an unreadable CA file and credentials with line breaks.
 */
#include "mail/GMimeInit.h"
#include "mail/Pop3Session.h"
#include "support/CoreApplication.h"
#include "support/FakeMailServer.h"
#include "support/ParamName.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QElapsedTimer>

namespace {

// Used for the first two time-outs in configure, short so that a silent server fails fast.
constexpr int kShortMs = 1500;

// Sends the greeting, answers CAPA as a server without it, and reads the USER line.
void greet(FakeMailServer::Connection& c)
{
    c.send("+OK ready\r\n");
    c.readLine();
    c.send("-ERR unknown command\r\n");
    // Reads only the USER line; the caller sends its reply, so a script can answer USER with
    // success or an error.
    c.readLine();
}

// Answers greeting, CAPA, USER and PASS; then hands the connection to the rest of the script.
void greetAndLogin(FakeMailServer::Connection& c)
{
    greet(c);
    c.send("+OK\r\n");
    c.readLine();
    // PASS is answered here, and the next command line is left for the caller's loop to read.
    c.send("+OK logged in\r\n");
}

// Serves the commands of one session from a table of replies; "<DROP>" at the end of a reply closes
// the connection right after it, "SILENT" waits without answering.
FakeMailServer::Script serving(std::function<QByteArray(const QByteArray&)> reply)
{
    // reply is captured by value because the returned script is run after serving has returned.
    return [reply](FakeMailServer::Connection& c) {
        greetAndLogin(c);
        // Ends when readLine yields nothing, that is, when the client stops sending.
        while (auto line = c.readLine()) {
            QByteArray answer = reply(*line);
            if (answer.endsWith("<DROP>")) {
                // chopped(6) removes the six bytes of "<DROP>" and sends what came before it;
                // returning then closes the connection partway through a reply.
                c.send(answer.chopped(6));
                return;
            }
            if (answer == "SILENT") {
                c.waitForClose();
                return;
            }
            c.send(answer);
            // QUIT ends the script after its answer is sent.
            if (*line == "QUIT")
                return;
        }
    };
}

class Pop3SessionTest : public ::testing::Test
{
protected:
    // Runs once for the suite, so the core application and the mail library exist before any
    // session is created.
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        InitMailLibrary();
    }

    void configure(Pop3Session& session, quint16 port)
    {
        session.setHost(QStringLiteral("127.0.0.1"));
        session.setPort(port);
        session.setUser(QStringLiteral("joe"));
        session.setPassword(QStringLiteral("s3cret-pw"));
        session.setTimeouts(kShortMs, kShortMs);
    }
};

// kStuffed is kMessage as a POP3 multi-line reply: every line starting with a dot gets one more
// dot, and a lone dot line ends the reply. For example, "..two" is sent as "...two" and must come
// back as "..two".
const QByteArray kMessage = "Subject: dots\r\nFrom: a@example.org\r\n\r\n.leading dot\r\n..two\r\nplain\r\n";
const QByteArray kStuffed = "Subject: dots\r\nFrom: a@example.org\r\n\r\n..leading dot\r\n...two\r\nplain\r\n.\r\n";

TEST_F(Pop3SessionTest, UnstuffsDotsAndKeepsTheExactBytesWithoutUidl)
{
    FakeMailServer server(serving([](const QByteArray& line) -> QByteArray {
        if (line == "STAT")
            return "+OK 2 160\r\n";
        if (line == "TOP 1 2")
            return "+OK\r\n" + kStuffed;
        if (line == "TOP 2 2")
            return "-ERR message 2 is unreadable\r\n";
        if (line == "RETR 1")
            return "+OK\r\n" + kStuffed;
        if (line == "QUIT")
            return "+OK bye\r\n";
        return "-ERR unknown command\r\n";  // also UIDL
    }));
    Pop3Session session;
    configure(session, server.port());
    // One unreadable message does not cost the others of the batch.
    auto headers = session.getHeaders(0, 5);
    ASSERT_TRUE(headers.ok()) << session.lastErrorText().toStdString();
    // STAT reports two messages and TOP 2 fails, so the bundle holds only message 1. The call
    // still succeeds, and the error text keeps the command name and the server's line.
    ASSERT_EQ(headers->messageCount(), 1);
    EXPECT_EQ(session.lastErrorText(), QStringLiteral("TOP: -ERR message 2 is unreadable"));
    const MailMessage& header = headers->at(0);
    EXPECT_EQ(header.subject(), QStringLiteral("dots"));
    // UIDL was answered with -ERR, so the header has no uidl and is known by its sequence number
    // alone.
    EXPECT_TRUE(header.uidl().isEmpty());
    EXPECT_EQ(header.sequenceNumber(), 1);
    auto full = session.getFullEmail(header);
    ASSERT_TRUE(full.ok()) << session.lastErrorText().toStdString();
    // The bytes must equal kMessage exactly: unstuffed, with the terminator line removed.
    EXPECT_EQ(full->mimeBytes(), kMessage);
    // Without UIDL nothing can be deleted safely.
    EXPECT_FALSE(session.deleteMultiple({QStringLiteral("x")}).ok());
    EXPECT_FALSE(session.lastErrorText().isEmpty());
    EXPECT_TRUE(session.endSession().ok());
}

TEST_F(Pop3SessionTest, ConnectionDroppedInTheMiddleOfAMessage)
{
    FakeMailServer server(serving([](const QByteArray& line) -> QByteArray {
        if (line == "STAT")
            return "+OK 1 80\r\n";
        if (line == "UIDL")
            return "+OK\r\n1 abc\r\n.\r\n";
        if (line == "TOP 1 2")
            return "+OK\r\nSubject: x\r\n\r\n.\r\n";
        // The reply stops inside the body with no terminating dot line, and the connection closes.
        if (line == "RETR 1")
            return "+OK\r\nSubject: x\r\n\r\nfirst half<DROP>";
        return "-ERR\r\n";
    }));
    Pop3Session session;
    configure(session, server.port());
    auto headers = session.getHeaders(0, 0);
    ASSERT_TRUE(headers.ok()) << session.lastErrorText().toStdString();
    ASSERT_EQ(headers->messageCount(), 1);
    EXPECT_EQ(headers->at(0).uidl(), QStringLiteral("abc"));
    auto full = session.getFullEmail(headers->at(0));
    EXPECT_FALSE(full.ok());
    // After the drop, the error names the closed connection and the session reports itself
    // disconnected.
    EXPECT_EQ(session.lastErrorText(), QStringLiteral("Connection closed by the server."));
    EXPECT_FALSE(session.isConnected());
}

TEST_F(Pop3SessionTest, ErrorTextsOfFailedLoginsAndServers)
{
    // Each server fails a different step: the password, never answering at all, a STAT reply
    // without its counts, and a PASS refused for a locked mailbox.
    FakeMailServer wrongPassword([](FakeMailServer::Connection& c) {
        greet(c);
        c.send("+OK\r\n");
        c.readLine();
        c.send("-ERR [AUTH] Authentication failed.\r\n");
        c.readLine();
    });
    FakeMailServer silent([](FakeMailServer::Connection& c) { c.waitForClose(); });
    FakeMailServer malformed([](FakeMailServer::Connection& c) {
        greetAndLogin(c);
        c.readLine();
        // STAT is answered +OK with no count or size, and the session must refuse that as
        // malformed.
        c.send("+OK lots\r\n");
        c.waitForClose();
    });
    FakeMailServer busy([](FakeMailServer::Connection& c) {
        greet(c);
        c.send("+OK\r\n");
        c.readLine();
        c.send("-ERR [IN-USE] Mailbox is locked by another session\r\n");
        c.readLine();
    });
    // The STAT and PASS failures carry the command name and the server's line. The .invalid
    // top-level domain is reserved, so that host lookup fails without any server.
    const struct
    {
        const char* name;
        QString host;
        quint16 port;
        QString error;
    } cases[] = {
        {"wrong password", QStringLiteral("127.0.0.1"), wrongPassword.port(), QStringLiteral("Authentication failed.")},
        {"silent server", QStringLiteral("127.0.0.1"), silent.port(), QStringLiteral("Socket operation timeout.")},
        {"malformed STAT", QStringLiteral("127.0.0.1"), malformed.port(), QStringLiteral("STAT: +OK lots")},
        {"mailbox in use", QStringLiteral("127.0.0.1"), busy.port(),
         QStringLiteral("PASS: -ERR [IN-USE] Mailbox is locked by another session")},
        {"unknown host", QStringLiteral("no-such-host.invalid"), 110, QStringLiteral("WSAHOST_NOT_FOUND: Hostname not found.")},
    };
    for (const auto& c : cases) {
        Pop3Session session;
        configure(session, c.port);
        session.setHost(c.host);
        auto count = session.checkMail();
        EXPECT_FALSE(count.ok()) << c.name;
        EXPECT_EQ(session.lastErrorText(), c.error) << c.name;
        // No error text may contain the configured password, whatever step failed.
        EXPECT_FALSE(session.lastErrorText().contains(QStringLiteral("s3cret-pw"))) << c.name;
    }
}

TEST_F(Pop3SessionTest, AGreetingThatDripsEndsAtTheExchangeDeadline)
{
    // One byte every 300 ms: each wait is shorter than the read time-out, but the greeting stays far
    // below the floor rate of a 2 s deadline.
    FakeMailServer server([](FakeMailServer::Connection& c) {
        // One byte per 300 ms means the 31-byte greeting needs about 9.3 s, far past the 2 s
        // deadline. waitForClose runs only if sendPaced got every byte out.
        if (c.sendPaced("+OK a very slow greeting line\r\n", 1, 300))
            c.waitForClose();
    });
    Pop3Session session;
    configure(session, server.port());
    // The third argument is the exchange deadline; the first two stay short as in configure.
    session.setTimeouts(kShortMs, kShortMs, 2000);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(session.checkMail().ok());
    EXPECT_EQ(session.lastErrorText(), QStringLiteral("Socket operation timeout."));
    // The bound is under 8 s, well before the roughly 9 s the whole greeting would take.
    EXPECT_LT(clock.elapsed(), 8000);
}

// A message reply that stops, or trickles with every single wait shorter than any time-out, is cut at
// the exchange deadline. The read time-out is the runs' 30 s, so only the deadline can cut it.
struct SlowRetr
{
    const char* name;
    // Passed to setTimeouts as the exchange deadline, the third argument.
    int deadlineMs;
    qsizetype firstBytes;  // sent at once after "+OK"
    qsizetype piece;       // then one piece every pauseMs while the client reads; 0: nothing more
    int pauseMs;
};

class Pop3SessionSlowRetr : public Pop3SessionTest, public ::testing::WithParamInterface<SlowRetr>
{
};

TEST_P(Pop3SessionSlowRetr, IsCutAtTheExchangeDeadline)
{
    const SlowRetr& slow = GetParam();
    QByteArray body;
    // The body is 78-byte lines and at least 1000 bytes longer than twice firstBytes, so the part
    // sent after firstBytes is never empty.
    while (body.size() < 2 * slow.firstBytes + 1000)
        body += QByteArray(76, 'x') + "\r\n";
    const QByteArray message = "Subject: slow\r\n\r\n" + body;
    FakeMailServer server([&](FakeMailServer::Connection& c) {
        greetAndLogin(c);
        while (auto line = c.readLine()) {
            if (*line == "STAT")
                c.send("+OK 1 " + QByteArray::number(message.size()) + "\r\n");
            else if (*line == "UIDL")
                c.send("+OK\r\n1 slow\r\n.\r\n");
            else if (*line == "TOP 1 2")
                c.send("+OK\r\nSubject: slow\r\n\r\n.\r\n");
            else if (*line == "RETR 1")
                break;
            else
                c.send("-ERR\r\n");
        }
        // The loop was left on RETR. In neither branch does the reply end with a dot line, so only
        // the session's cut can end the read.
        c.send("+OK\r\n" + message.left(slow.firstBytes));
        if (slow.piece > 0)
            c.sendPaced(message.mid(slow.firstBytes), slow.piece, slow.pauseMs);
        else
            c.waitForClose();
    });
    Pop3Session session;
    configure(session, server.port());
    // The read time-out of 30 s is longer than any pause here, so only the deadline can end the
    // read.
    session.setTimeouts(kShortMs, 30000, slow.deadlineMs);
    auto headers = session.getHeaders(0, 0);
    ASSERT_TRUE(headers.ok()) << session.lastErrorText().toStdString();
    ASSERT_EQ(headers->messageCount(), 1);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(session.getFullEmail(headers->at(0)).ok());
    EXPECT_EQ(session.lastErrorText(), QStringLiteral("Socket operation timeout."));
    // Under three deadlines, because the stalled case is cut about one deadline after its last
    // byte.
    EXPECT_LT(clock.elapsed(), 3 * slow.deadlineMs);
    EXPECT_FALSE(session.isConnected());
}

const SlowRetr kSlowRetrs[] = {
    // Past the first window's floor: the stall cuts it a deadline after its last byte, where the floor
    // rate alone would wait for the second window to end.
    {"stops after 100 KB, deadline 2 s", 2000, 100 * 1000, 0, 0},
    {"a byte a second, deadline 3 s", 3000, 0, 1, 1000},
};

INSTANTIATE_TEST_SUITE_P(Cases, Pop3SessionSlowRetr, ::testing::ValuesIn(kSlowRetrs), ParamNameOfField());

// The 10 MB at 50 KB/s of a one-minute deadline (scripts/stress) scaled to a one-second deadline: the same
// rate over as many windows, so the reply outlasts the deadline four times and still arrives whole.
TEST_F(Pop3SessionTest, AReplyThatKeepsMovingPastTheDeadlineArrivesWhole)
{
    constexpr int kDeadlineMs = 1000;
    QByteArray message = "Subject: moving\r\n\r\n";
    while (message.size() < 200 * 1000)
        message += QByteArray(76, 'm') + "\r\n";
    // 200 KB sent as 5000 bytes every 100 ms is about 50 KB/s. That is 40 pieces, about 4 s in
    // all, which is four one-second deadlines.
    FakeMailServer server([&message](FakeMailServer::Connection& c) {
        greetAndLogin(c);
        while (auto line = c.readLine()) {
            if (*line == "STAT")
                c.send("+OK 1 " + QByteArray::number(message.size()) + "\r\n");
            else if (*line == "UIDL")
                c.send("+OK\r\n1 moving\r\n.\r\n");
            else if (*line == "TOP 1 2")
                c.send("+OK\r\nSubject: moving\r\n\r\n.\r\n");
            else if (*line == "RETR 1")
                c.sendPaced("+OK\r\n" + message + ".\r\n", 5000, 100);
            else
                c.send("+OK\r\n");
        }
    });
    Pop3Session session;
    configure(session, server.port());
    session.setTimeouts(kShortMs, 30000, kDeadlineMs);
    auto headers = session.getHeaders(0, 0);
    ASSERT_TRUE(headers.ok()) << session.lastErrorText().toStdString();
    ASSERT_EQ(headers->messageCount(), 1);
    QElapsedTimer clock;
    clock.start();
    auto full = session.getFullEmail(headers->at(0));
    ASSERT_TRUE(full.ok()) << session.lastErrorText().toStdString();
    // More than three deadlines passed, yet the reply is whole: a reply that keeps moving is not
    // cut at the deadline.
    EXPECT_GT(clock.elapsed(), 3 * kDeadlineMs);
    EXPECT_TRUE(full->mimeBytes() == message);
}

TEST_F(Pop3SessionTest, AnUnreadableCaFileIsReportedBeforeConnecting)
{
    Pop3Session session;
    // Port 1 is never contacted; the CA file check has to fail before any connection.
    configure(session, 1);
    session.setSsl(true);
    session.setTlsOptions(TlsOptions{QStringLiteral("/nonexistent/ca.pem"), true});
    EXPECT_FALSE(session.checkMail().ok());
    EXPECT_EQ(session.lastErrorText(), QStringLiteral("The CA file could not be read: /nonexistent/ca.pem"));
}

TEST_F(Pop3SessionTest, RefusesLineBreaksInCredentials)
{
    FakeMailServer server([](FakeMailServer::Connection& c) {
        c.send("+OK ready\r\n");
        c.waitForClose();
    });
    Pop3Session session;
    configure(session, server.port());
    // A CR LF in the password would end the PASS line and begin another command. The session must
    // refuse the login and must not repeat the text after the break.
    session.setPassword(QStringLiteral("pw\r\nDELE 1"));
    EXPECT_FALSE(session.verifyLogin().ok());
    EXPECT_TRUE(session.lastErrorText().startsWith(QStringLiteral("Authentication failed.")));
    EXPECT_FALSE(session.lastErrorText().contains(QStringLiteral("DELE")));
}

} // namespace
