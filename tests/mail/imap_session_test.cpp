/*
 * Tests ImapSession against local scripted servers: connecting, greeting and login refusals,
 * STARTTLS refusal, broken or silent replies, logout, expunge with and without UIDPLUS, and
 * looking into a second folder before going back. ScriptedImap wraps a ScriptedServer and answers
 * each command with the first rule whose prefix matches, putting the command's tag into the reply;
 * FakeMailServer is used where a test needs control over timing. ImapSessionTest sets up the core
 * application and mail library once per suite and offers helpers that set the port and short
 * time-outs and then connect, log in and select INBOX. Each case checks the Result,
 * lastErrorText() and the commands that reached the server.
 */
#include "mail/GMimeInit.h"
#include "mail/ImapSession.h"
#include "support/CoreApplication.h"
#include "support/FakeMailServer.h"
#include "support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QElapsedTimer>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Used for both time-outs in configure(), so a silent server fails a case in about a second and a
// half and no test hangs.
constexpr int kShortMs = 1500;

// A scripted IMAP server: for each command the reply of the first rule whose prefix matches (with "TAG"
// standing for the command's tag); a reply ending in "<DROP>" closes the connection after it. The
// recorded commands are without their tags.
class ScriptedImap
{
public:
    using Rules = std::vector<std::pair<QByteArray, QByteArray>>;

    // The rules are moved into the reply lambda, so each server owns its own copy and the caller's
    // rule list can go out of scope.
    ScriptedImap(QByteArray greeting, Rules rules)
        : m_server(std::move(greeting), [rules = std::move(rules)](const QByteArray& line) { return reply(rules, line); })
    {
    }

    quint16 port() const { return m_server.port(); }
    // The server records lines with their tags; removing the tags lets tests compare commands with
    // fixed text such as "UID EXPUNGE 7".
    QByteArrayList commands() const
    {
        QByteArrayList commands;
        for (const QByteArray& line : m_server.commands())
            commands << untagged(line);
        return commands;
    }

private:
    // A line without a blank has no tag to remove and is returned whole.
    static QByteArray untagged(const QByteArray& line)
    {
        const qsizetype space = line.indexOf(' ');
        return space < 0 ? line : line.mid(space + 1);
    }

    // The tag is the first word; without a blank the whole line is the tag and the command is
    // empty, so no prefix rule except an empty one can match.
    static QByteArray reply(const Rules& rules, const QByteArray& line)
    {
        const qsizetype space = line.indexOf(' ');
        const QByteArray tag = line.left(space);
        const QByteArray command = space < 0 ? QByteArray() : line.mid(space + 1);
        for (const auto& [prefix, answer] : rules) {
            // The order of the rules decides: a test's own rules are inserted before
            // kLoginAndSelect so that they win, and "UID SEARCH OR" has to come before "UID
            // SEARCH".
            if (command.startsWith(prefix)) {
                const QByteArray filled = QByteArray(answer).replace("TAG", tag);
                // A LOGOUT reply gets the drop marker added unless the rule already ends with it,
                // so every scripted server closes after logging out.
                return command == "LOGOUT" && !filled.endsWith(ScriptedServer::kDrop) ? filled + ScriptedServer::kDrop
                                                                                       : filled;
            }
        }
        // A command no rule covers gets a tagged BAD, so a session sending something unexpected
        // fails visibly instead of waiting for a reply.
        return tag + " BAD unknown command\r\n" + (command == "LOGOUT" ? ScriptedServer::kDrop : "");
    }

    ScriptedServer m_server;
};

const QByteArray kGreeting = "* OK [CAPABILITY IMAP4rev1 UIDPLUS UNSELECT] ready\r\n";
// The base script for connect, login and select; SELECT reports 2 EXISTS, which later tests read
// back through messageCount().
const ScriptedImap::Rules kLoginAndSelect{
    {"LOGIN", "TAG OK logged in\r\n"},
    {"CAPABILITY", "* CAPABILITY IMAP4rev1\r\nTAG OK\r\n"},
    {"SELECT", "* 2 EXISTS\r\nTAG OK [READ-WRITE] selected\r\n"},
    {"LOGOUT", "* BYE bye\r\nTAG OK\r\n"},
};

class ImapSessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        InitMailLibrary();
    }

    // Both time-outs are set to kShortMs; tests that need a third value call setTimeouts again
    // after this.
    static void configure(ImapSession& session, quint16 port)
    {
        session.setPort(port);
        session.setTimeouts(kShortMs, kShortMs);
    }

    // Each step ends the test through ASSERT_TRUE when it fails, printing the session's error
    // text.
    static void openInbox(ImapSession& session, quint16 port)
    {
        configure(session, port);
        ASSERT_TRUE(session.connect(QStringLiteral("127.0.0.1")).ok()) << session.lastErrorText().toStdString();
        ASSERT_TRUE(session.login(QStringLiteral("joe"), QStringLiteral("s3cret")).ok()) << session.lastErrorText().toStdString();
        ASSERT_TRUE(session.selectMailbox(QStringLiteral("INBOX")).ok()) << session.lastErrorText().toStdString();
    }
};

TEST_F(ImapSessionTest, BrokenServersGiveErrorsNotHangs)
{
    const struct
    {
        const char* name;
        ScriptedImap::Rules fetchRule;
        QString error;
    } cases[] = {
        {"malformed reply", {{"FETCH", "* 1 FETCH (UID 5 BODY[HEADER] \"unterminated\r\n"}},
         QStringLiteral("Malformed server reply (unterminated quoted string).")},
        {"literal beyond the limit", {{"FETCH", "* 1 FETCH (UID 5 BODY[HEADER] {999999999999}\r\n"}},
         QStringLiteral("Server literal larger than allowed.")},
        {"drop inside a literal", {{"FETCH", "* 1 FETCH (UID 5 BODY[HEADER] {1000}\r\nSubject: half<DROP>"}},
         QStringLiteral("Connection closed by the server.")},
        {"server falls silent", {{"FETCH", "* 1 FETCH (UID 5 BODY[HEADER] {1000}\r\nSubject: half"}},
         QStringLiteral("Socket operation timeout.")},
        {"unexpected BYE", {{"FETCH", "* BYE shutting down\r\n"}}, QStringLiteral("Server closed the connection: BYE shutting down")},
        {"foreign tag", {{"FETCH", "zz9 OK what\r\n"}}, QStringLiteral("Unexpected tagged reply: zz9 OK what")},
    };
    // The fetch rule goes first so it overrides nothing in kLoginAndSelect but still answers the
    // FETCH; every case must also leave the session disconnected.
    for (const auto& c : cases) {
        ScriptedImap::Rules rules = c.fetchRule;
        rules.insert(rules.end(), kLoginAndSelect.begin(), kLoginAndSelect.end());
        ScriptedImap server(kGreeting, rules);
        ImapSession session;
        openInbox(session, server.port());
        auto headers = session.fetchSequenceHeaders(1, 2);
        EXPECT_FALSE(headers.ok()) << c.name;
        EXPECT_EQ(session.lastErrorText(), c.error) << c.name;
        EXPECT_FALSE(session.isConnected()) << c.name;
    }
}

// A body literal that comes a byte a second never waits as long as any time-out, but stays below the
// floor rate: the exchange deadline cuts it.
TEST_F(ImapSessionTest, ABodyThatTricklesIsCutByTheFloorRate)
{
    FakeMailServer server([](FakeMailServer::Connection& c) {
        c.send(kGreeting);
        while (auto line = c.readLine()) {
            const QByteArray tag = line->left(line->indexOf(' '));
            if (line->contains(" SELECT ")) {
                c.send("* 1 EXISTS\r\n" + tag + " OK [READ-WRITE] selected\r\n");
            } else if (line->contains(" UID FETCH ")) {
                // The body is 17 + 200 + 2 = 219 bytes, so sent one byte a second it would take
                // more than three and a half minutes to arrive.
                const QByteArray body = "Subject: slow\r\n\r\n" + QByteArray(200, 'x') + "\r\n";
                c.send("* 1 FETCH (UID 5 BODY[] {" + QByteArray::number(body.size()) + "}\r\n");
                c.sendPaced(body, 1, 1000);
                // Returning ends the connection handler once the slow body has been sent.
                return;
            } else {
                c.send(tag + " OK\r\n");
            }
        }
    });
    constexpr int kDeadlineMs = 3000;
    ImapSession session;
    configure(session, server.port());
    // The 30-second second time-out is far longer than any pause in the trickle, so the check on
    // elapsed time below shows the 3-second deadline is what stops the fetch.
    session.setTimeouts(kShortMs, 30000, kDeadlineMs);
    ASSERT_TRUE(session.connect(QStringLiteral("127.0.0.1")).ok()) << session.lastErrorText().toStdString();
    ASSERT_TRUE(session.login(QStringLiteral("joe"), QStringLiteral("s3cret")).ok()) << session.lastErrorText().toStdString();
    ASSERT_TRUE(session.selectMailbox(QStringLiteral("INBOX")).ok()) << session.lastErrorText().toStdString();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(session.fetchSingle(5, true).ok());
    EXPECT_EQ(session.lastErrorText(), QStringLiteral("Socket operation timeout."));
    // Three deadlines, 9 seconds, leave room for scheduling while staying far below the 219
    // seconds the full body would need.
    EXPECT_LT(clock.elapsed(), 3 * kDeadlineMs);
    EXPECT_FALSE(session.isConnected());
}

TEST_F(ImapSessionTest, ConnectFailuresAndRefusals)
{
    // This server accepts the connection but never greets, so connect() can only end through its
    // time-out.
    FakeMailServer silent([](FakeMailServer::Connection& c) { c.waitForClose(); });
    ScriptedImap bye("* BYE too many connections\r\n", {});
    ScriptedImap noStartTls(kGreeting, {{"STARTTLS", "TAG NO not now\r\n"}});
    ScriptedImap wrongLogin(kGreeting, {{"LOGIN", "TAG NO [AUTHENTICATIONFAILED] Authentication failed.\r\n"}});
    ScriptedImap unavailable(kGreeting, {{"LOGIN", "TAG NO [UNAVAILABLE] Try later\r\n"}});
    const struct
    {
        const char* name;
        quint16 port;
        bool startTls;
        QString error;
    } cases[] = {
        {"silent server", silent.port(), false, QStringLiteral("Socket operation timeout.")},
        {"greeting BYE", bye.port(), false, QStringLiteral("Server greeting: BYE too many connections")},
        {"STARTTLS refused", noStartTls.port(), true, QStringLiteral("STARTTLS failed: NO not now")},
        {"wrong password", wrongLogin.port(), false, QStringLiteral("Authentication failed.")},
        {"login unavailable", unavailable.port(), false, QStringLiteral("LOGIN failed: NO [UNAVAILABLE] Try later")},
    };
    for (const auto& c : cases) {
        ImapSession session;
        configure(session, c.port);
        session.setStartTls(c.startTls);
        // login() runs only when connect() succeeds, so the error text is that of whichever step
        // failed first.
        const bool ok = session.connect(QStringLiteral("127.0.0.1")).ok()
                        && session.login(QStringLiteral("joe"), QStringLiteral("s3cret")).ok();
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(session.lastErrorText(), c.error) << c.name;
    }
    // A refused STARTTLS never falls back to sending the password in clear.
    EXPECT_FALSE(noStartTls.commands().join('\n').contains("LOGIN"));
}

TEST_F(ImapSessionTest, LogoutAcceptsAServerThatClosesAfterBye)
{
    // The reply to LOGOUT has a BYE but no tagged OK before the connection closes, and logout()
    // still counts this as success.
    ScriptedImap::Rules rules{{"LOGOUT", "* BYE see you\r\n<DROP>"}};
    rules.insert(rules.end(), kLoginAndSelect.begin(), kLoginAndSelect.end());
    ScriptedImap server(kGreeting, rules);
    ImapSession session;
    openInbox(session, server.port());
    EXPECT_TRUE(session.logout().ok()) << session.lastErrorText().toStdString();
    EXPECT_FALSE(session.isConnected());
}

TEST_F(ImapSessionTest, NeverSendsThePasswordWhenLoginIsDisabled)
{
    // The greeting announces LOGINDISABLED, so login() has to fail without putting the password on
    // the wire.
    ScriptedImap server("* OK [CAPABILITY IMAP4rev1 LOGINDISABLED STARTTLS] ready\r\n", kLoginAndSelect);
    ImapSession session;
    configure(session, server.port());
    ASSERT_TRUE(session.connect(QStringLiteral("127.0.0.1")).ok());
    EXPECT_FALSE(session.login(QStringLiteral("joe"), QStringLiteral("s3cret")).ok());
    (void)session.disconnect();  // only what went on the wire counts here
    EXPECT_FALSE(server.commands().join('\n').contains("s3cret"));
}

TEST_F(ImapSessionTest, ExpungeRemovesOnlyOwnMarksWhenTheServerCan)
{
    // The literal {12} covers "Subject: a\r\n" (10 + 2 bytes); the second FETCH for message 1
    // carries only flags and must not add a third message to the bundle.
    const ScriptedImap::Rules headers{
        {"FETCH 1:2 (UID FLAGS BODY.PEEK[HEADER])",
         "* 1 FETCH (UID 7 FLAGS (\\Seen) BODY[HEADER] {12}\r\nSubject: a\r\n)\r\n"
         "* 1 FETCH (FLAGS (\\Seen \\Recent))\r\n"
         "* 2 FETCH (UID 9 FLAGS (\\Deleted) BODY[HEADER] {12}\r\nSubject: b\r\n)\r\nTAG OK done\r\n"},
        {"UID STORE", "* 1 FETCH (FLAGS (\\Deleted))\r\nTAG OK\r\n"},
        {"UID EXPUNGE", "* 1 EXPUNGE\r\nTAG OK\r\n"},
        {"EXPUNGE", "TAG OK\r\n"},
        {"UNSELECT", "TAG OK\r\n"},
        {"CLOSE", "TAG OK\r\n"},
    };
    // The same exchange runs once with UIDPLUS and UNSELECT announced and once without them.
    for (const bool uidplus : {true, false}) {
        // The login reply carries no capabilities, so the session asks again after the login.
        ScriptedImap::Rules rules{{"CAPABILITY", uidplus ? "* CAPABILITY IMAP4rev1 UIDPLUS UNSELECT\r\nTAG OK\r\n"
                                                         : "* CAPABILITY IMAP4rev1\r\nTAG OK\r\n"}};
        rules.insert(rules.end(), headers.begin(), headers.end());
        rules.insert(rules.end(), kLoginAndSelect.begin(), kLoginAndSelect.end());
        ScriptedImap server(uidplus ? kGreeting : "* OK [CAPABILITY IMAP4rev1] ready\r\n", rules);
        ImapSession session;
        openInbox(session, server.port());
        auto bundle = session.fetchSequenceHeaders(1, 2);
        ASSERT_TRUE(bundle.ok()) << session.lastErrorText().toStdString();
        ASSERT_EQ(bundle->messageCount(), 2);
        EXPECT_EQ(bundle->at(0).uid(), 7u);
        EXPECT_EQ(bundle->at(0).subject(), QStringLiteral("a"));
        EXPECT_FALSE(ImapSession::getMailFlag(bundle->at(0), QStringLiteral("Deleted")));
        // Message 9 already carries \Deleted from elsewhere; the UIDPLUS branch below shows that
        // only the message this session marked gets expunged.
        EXPECT_TRUE(ImapSession::getMailFlag(bundle->at(1), QStringLiteral("Deleted")));
        ASSERT_TRUE(session.setMailFlag(bundle->at(0), QStringLiteral("Deleted"), true).ok());
        ASSERT_TRUE(session.expungeAndClose().ok()) << session.lastErrorText().toStdString();
        EXPECT_TRUE(session.logout().ok());
        const QByteArrayList commands = server.commands();
        EXPECT_TRUE(commands.contains("UID STORE 7 +FLAGS (\\Deleted)"));
        if (uidplus) {
            // With UIDPLUS only UID 7 is expunged, and UNSELECT leaves the mailbox without the
            // CLOSE that would also expunge message 9.
            EXPECT_TRUE(commands.contains("UID EXPUNGE 7"));
            EXPECT_TRUE(commands.contains("UNSELECT"));
            EXPECT_FALSE(commands.contains("CLOSE"));
            EXPECT_FALSE(commands.contains("EXPUNGE"));
        } else {
            // Without UIDPLUS the session falls back to a plain EXPUNGE and CLOSE, which take
            // every message marked \Deleted.
            EXPECT_TRUE(commands.contains("EXPUNGE"));
            EXPECT_TRUE(commands.contains("CLOSE"));
        }
    }
}

// A look into another folder: its messages' sizes, internal dates and Message-IDs (the field list in the
// server's own spelling), a search for many values in groups; then the folder left is selected again
// with this session's marks, which the expunge still takes.
TEST_F(ImapSessionTest, LooksIntoAnotherFolderAndReturnsWithItsMarks)
{
    // "UID SEARCH OR" comes before "UID SEARCH" so the grouped search and the single one get
    // different answers; the fetch reply names the field list in another spelling and has no data
    // for UID 5.
    ScriptedImap::Rules rules{
        {"CAPABILITY", "* CAPABILITY IMAP4rev1 UIDPLUS UNSELECT\r\nTAG OK\r\n"},
        {"UID STORE", "TAG OK\r\n"},
        {"EXAMINE", "* 5 EXISTS\r\nTAG OK [READ-ONLY] examined\r\n"},
        {"UID SEARCH OR", "* SEARCH 3 4\r\nTAG OK\r\n"},
        {"UID SEARCH", "* SEARCH 4 5\r\nTAG OK\r\n"},
        {"UID FETCH 3:5 (UID RFC822.SIZE INTERNALDATE BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])",
         "* 1 FETCH (UID 3 RFC822.SIZE 120 INTERNALDATE \"07-Dec-2026 10:00:00 +0000\" "
         "BODY[HEADER.FIELDS (\"Message-ID\")] {23}\r\nMessage-ID: <a@b.c>\r\n\r\n)\r\n"
         "* 2 FETCH (UID 4 RFC822.SIZE 99 INTERNALDATE \"08-Dec-2026 10:00:00 +0000\")\r\nTAG OK\r\n"},
        {"UID EXPUNGE", "TAG OK\r\n"},
        {"UNSELECT", "TAG OK\r\n"},
    };
    rules.insert(rules.end(), kLoginAndSelect.begin(), kLoginAndSelect.end());
    ScriptedImap server(kGreeting, rules);
    ImapSession session;
    openInbox(session, server.port());
    // The \Deleted mark on UID 7 is set while INBOX is selected, before moving to Archive.
    ASSERT_TRUE(session.storeFlags({7}, {QStringLiteral("Deleted")}, true).ok());
    ASSERT_TRUE(session.examineMailbox(QStringLiteral("Archive")).ok()) << session.lastErrorText().toStdString();
    EXPECT_EQ(session.messageCount(), 5);

    QStringList values;
    // This yields kSearchValues + 1 values, one more than fits into one search.
    for (int i = 0; i <= ImapSession::kSearchValues; ++i)
        values << QStringLiteral("<%1@b.c>").arg(i);
    const Result<std::set<quint32>> found = session.searchHeader("MESSAGE-ID", values);
    ASSERT_TRUE(found.ok()) << found.error().toStdString();
    // The union of the two searches, {3, 4} and {4, 5}, gives three UIDs with 4 counted once.
    EXPECT_EQ(*found, (std::set<quint32>{3, 4, 5}));
    const Result<std::vector<ImapMessageFacts>> facts = session.fetchFacts(*found, true);
    ASSERT_TRUE(facts.ok()) << facts.error().toStdString();
    // Only UIDs 3 and 4 come back from the server, so there are two facts, not three.
    ASSERT_EQ(facts->size(), 2u);
    EXPECT_EQ(facts->at(0).uid, 3u);
    EXPECT_EQ(facts->at(0).size, 120);
    EXPECT_EQ(facts->at(0).internalDate, "07-Dec-2026 10:00:00 +0000");
    EXPECT_EQ(facts->at(0).messageId, QStringLiteral("<a@b.c>"));
    EXPECT_EQ(facts->at(1).size, 99);
    // The second message's reply has no header section, so its Message-ID stays empty.
    EXPECT_TRUE(facts->at(1).messageId.isEmpty());

    ASSERT_TRUE(session.returnToSelected().ok()) << session.lastErrorText().toStdString();
    // Going back runs a second SELECT, and its 2 EXISTS replaces the 5 that Archive reported.
    EXPECT_EQ(session.messageCount(), 2);
    ASSERT_TRUE(session.expungeAndClose().ok()) << session.lastErrorText().toStdString();
    const QByteArrayList commands = server.commands();
    QByteArrayList searches;
    std::copy_if(commands.begin(), commands.end(), std::back_inserter(searches),
                 [](const QByteArray& c) { return c.startsWith("UID SEARCH"); });
    ASSERT_EQ(searches.size(), 2);
    // The first search joins kSearchValues values with kSearchValues − 1 ORs; the second holds the
    // last value, index kSearchValues, which the next line expects to be 32.
    EXPECT_TRUE(searches[0].startsWith("UID SEARCH" + QByteArray(" OR").repeated(ImapSession::kSearchValues - 1)
                                       + " HEADER MESSAGE-ID \"<0@b.c>\" HEADER"))
        << searches[0].toStdString();
    EXPECT_EQ(searches[1], "UID SEARCH HEADER MESSAGE-ID \"<32@b.c>\"");
    // Two SELECTs, the first one and the one after returnToSelected(); "UNSELECT" does not start
    // with "SELECT " and so is not counted.
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const QByteArray& c) { return c.startsWith("SELECT "); }), 2);
    // The mark set before the change of folder still reaches UID EXPUNGE after going back.
    EXPECT_TRUE(commands.contains("UID EXPUNGE 7"));
    EXPECT_FALSE(commands.contains("CLOSE"));
}

} // namespace
