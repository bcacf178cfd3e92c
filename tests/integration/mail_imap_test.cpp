/*
 * Drives ImapSession against a local Dovecot server, once each for plain, implicit TLS and
 * STARTTLS connections. The server and its users are created once per suite before it starts, and
 * a missing Dovecot skips every test. Each test that touches mail takes its own user from a shared
 * counter and puts messages in through the server helper. It then checks both what the session
 * returns and what the server holds after commands such as create, copy, flag, expunge and select.
 * The account-check test covers the short error text for each kind of failure.
 */
#include "mail_samples.h"

#include "mail/GMimeInit.h"
#include "mail/ImapSession.h"
#include "support/CoreApplication.h"
#include "support/DovecotServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kTimeoutMs = 5000;
// newUser hands out one per test across all modes: three tests times three modes use 9 of these
// 12.
constexpr int kUsers = 12;
const QString kLiteralUser = QStringLiteral("literal");
// Non-ASCII letters, a space, a quote, a backslash and braces, which drive the login through its
// quoted and literal string forms.
const QString kLiteralPassword = QString::fromUtf8("p\u00e4 \"ss\\w{3}\u00f6rd");

// tls selects the implicit-TLS port; startTls upgrades a connection on the plain port.
struct ImapMode
{
    const char* name;
    bool tls;
    bool startTls;
};

class ImapDovecot : public ::testing::TestWithParam<ImapMode>
{
protected:
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        InitMailLibrary();
        // Without Dovecot no server is made, and SetUp then skips each test.
        if (!DovecotServer::isInstalled())
            return;
        s_server = std::make_unique<DovecotServer>();
        // Users made before the start are known at once.
        for (int i = 1; i <= kUsers; ++i)
            EXPECT_TRUE(s_server->addUser(QStringLiteral("imap%1").arg(i), QStringLiteral("pw-imap%1").arg(i)).ok());
        EXPECT_TRUE(s_server->addUser(kLiteralUser, kLiteralPassword).ok());
        // A failed start is kept here and reported by SetUp in every test.
        s_started = s_server->start();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!s_server) {
            GTEST_SKIP() << "Dovecot is not installed";
        }
        ASSERT_TRUE(s_started.ok()) << s_started.error().toStdString();
    }

    // A fresh user for each test, so that tests do not see each other's mail.
    QString newUser()
    {
        // One counter for all instances and modes, since it is a function-local static.
        static int counter = 0;
        EXPECT_LT(counter, kUsers);
        return QStringLiteral("imap%1").arg(++counter);
    }

    void configure(ImapSession& session)
    {
        session.setPort(GetParam().tls ? s_server->imapsPort() : s_server->imapPort());
        session.setSsl(GetParam().tls);
        session.setStartTls(GetParam().startTls);
        // The server's CA file with verification on, so the TLS modes must validate the
        // certificate.
        session.setTlsOptions(TlsOptions{s_server->caFile(), true});
        session.setTimeouts(kTimeoutMs, kTimeoutMs);
    }

    // Connected, logged in and with the inbox selected.
    void open(ImapSession& session, const QString& user)
    {
        configure(session);
        ASSERT_TRUE(session.connect(s_server->host()).ok()) << session.lastErrorText().toStdString();
        ASSERT_TRUE(session.login(user, QStringLiteral("pw-") + user).ok()) << session.lastErrorText().toStdString();
        ASSERT_TRUE(session.selectMailbox(QStringLiteral("Inbox")).ok()) << session.lastErrorText().toStdString();
    }

    static std::unique_ptr<DovecotServer> s_server;
    static Status s_started;
};

std::unique_ptr<DovecotServer> ImapDovecot::s_server;
// Holds success until SetUpTestSuite stores the real start result.
Status ImapDovecot::s_started = Status::success();

TEST_P(ImapDovecot, EveryOperationOfARun)
{
    const QString user = newUser();
    const QString inbox = QStringLiteral("INBOX");
    // A non-ASCII letter and an ampersand, both of which IMAP must encode in mailbox names.
    const QString folder = QString::fromUtf8("Entw\u00fcrfe & Co");
    // Five messages; the fourth is added with a flag argument that the header loop below reads
    // back as Deleted.
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(s_server->addMessage(user, inbox, sampleMessage(i), i == 4 ? QStringLiteral("T") : QString()).ok());

    ImapSession session;
    configure(session);
    ASSERT_TRUE(session.connect(s_server->host()).ok()) << session.lastErrorText().toStdString();
    // A raw ID command sent before login must also succeed.
    EXPECT_TRUE(session.sendRawCommand(QStringLiteral("ID (\"GUID\" \"1\")")).ok()) << session.lastErrorText().toStdString();
    ASSERT_TRUE(session.login(user, QStringLiteral("pw-") + user).ok()) << session.lastErrorText().toStdString();
    ASSERT_TRUE(session.createMailbox(folder).ok()) << session.lastErrorText().toStdString();
    EXPECT_TRUE(s_server->mailboxes(user)->contains(folder));
    // Creating the same folder a second time fails.
    EXPECT_FALSE(session.createMailbox(folder).ok());

    ASSERT_TRUE(session.selectMailbox(QStringLiteral("Inbox")).ok()) << session.lastErrorText().toStdString();
    ASSERT_EQ(session.messageCount(), 5);
    auto first = session.fetchSequenceHeaders(1, 3);
    ASSERT_TRUE(first.ok()) << session.lastErrorText().toStdString();
    // The second argument is a count clipped at the end of the box: asking for 10 from message 4
    // gives messages 4 and 5.
    auto rest = session.fetchSequenceHeaders(4, 10);
    ASSERT_TRUE(rest.ok()) << session.lastErrorText().toStdString();
    ASSERT_EQ(first->messageCount(), 3);
    ASSERT_EQ(rest->messageCount(), 2);
    QList<MailMessage> headers;
    for (const MessageBundle* bundle : {&first.value(), &rest.value()})
        for (int i = 0; i < bundle->messageCount(); ++i)
            headers << bundle->at(i);
    // Sequence numbers run from 1 to 5, and UIDs must rise strictly.
    quint32 previousUid = 0;
    for (int i = 0; i < headers.size(); ++i) {
        EXPECT_EQ(headers[i].sequenceNumber(), i + 1);
        EXPECT_EQ(headers[i].subject(), QStringLiteral("Message %1").arg(i + 1));
        EXPECT_GT(headers[i].uid(), previousUid);
        previousUid = headers[i].uid();
        EXPECT_EQ(ImapSession::getMailFlag(headers[i], QStringLiteral("Deleted")), i == 3) << i;
    }

    // The sample loader's fetch leaves the message unseen, the run's fetch marks it seen.
    auto peeked = session.fetchSingle(headers[0].uid(), true);
    ASSERT_TRUE(peeked.ok()) << session.lastErrorText().toStdString();
    EXPECT_EQ(peeked->mimeBytes(), sampleMessage(1));
    EXPECT_EQ(peeked->uid(), headers[0].uid());
    EXPECT_FALSE(s_server->flags(user, inbox, headers[0].uid())->contains(QStringLiteral("\\Seen")));
    auto fetched = session.fetchSingle(headers[1].uid(), false);
    ASSERT_TRUE(fetched.ok()) << session.lastErrorText().toStdString();
    EXPECT_EQ(fetched->mimeBytes(), sampleMessage(2));
    EXPECT_TRUE(s_server->flags(user, inbox, headers[1].uid())->contains(QStringLiteral("\\Seen")));
    // A UID that does not exist fails and leaves an error text.
    EXPECT_FALSE(session.fetchSingle(9999, true).ok());
    EXPECT_FALSE(session.lastErrorText().isEmpty());

    ASSERT_TRUE(session.copy({headers[2].uid()}, folder).ok()) << session.lastErrorText().toStdString();
    EXPECT_EQ(*s_server->messageCount(user, folder), 1);
    // An empty target folder is refused.
    EXPECT_FALSE(session.copy({headers[2].uid()}, QString()).ok());
    ASSERT_TRUE(session.setMailFlag(headers[2], QStringLiteral("Deleted"), true).ok()) << session.lastErrorText().toStdString();
    EXPECT_TRUE(s_server->flags(user, inbox, headers[2].uid())->contains(QStringLiteral("\\Deleted")));

    // Only this session's mark is expunged; message 4 was marked by someone else and stays.
    ASSERT_TRUE(session.expungeAndClose().ok()) << session.lastErrorText().toStdString();
    // Five minus message 3 leaves 4, and the removed UID no longer has flags on the server.
    EXPECT_EQ(*s_server->messageCount(user, inbox), 4);
    EXPECT_TRUE(s_server->flags(user, inbox, headers[3].uid())->contains(QStringLiteral("\\Deleted")));
    EXPECT_FALSE(s_server->flags(user, inbox, headers[2].uid()).ok());

    EXPECT_FALSE(session.selectMailbox(QStringLiteral("No such folder")).ok());
    // A failed select leaves the text of the server's NO reply, and the session can still select
    // the folder afterwards.
    EXPECT_TRUE(session.lastErrorText().startsWith(QStringLiteral("SELECT failed: NO"))) << session.lastErrorText().toStdString();
    ASSERT_TRUE(session.selectMailbox(folder).ok()) << session.lastErrorText().toStdString();
    EXPECT_EQ(session.messageCount(), 1);
    EXPECT_TRUE(session.disconnect().ok()) << session.lastErrorText().toStdString();
    EXPECT_FALSE(session.isConnected());
}

TEST_P(ImapDovecot, LogsInWithQuotedAndLiteralStrings)
{
    ImapSession session;
    configure(session);
    ASSERT_TRUE(session.connect(s_server->host()).ok()) << session.lastErrorText().toStdString();
    // The password's characters are what this test is about; the session must send them in a form
    // the server accepts.
    ASSERT_TRUE(session.login(kLiteralUser, kLiteralPassword).ok()) << session.lastErrorText().toStdString();
    EXPECT_TRUE(session.selectMailbox(QStringLiteral("INBOX")).ok());
    EXPECT_TRUE(session.logout().ok());
}

TEST_P(ImapDovecot, ThousandMessagesInBatches)
{
    const QString user = newUser();
    QList<QByteArray> messages;
    for (int i = 1; i <= 1000; ++i)
        messages << sampleMessage(i);
    // All 1000 messages are added in one call.
    ASSERT_TRUE(s_server->addMessages(user, QStringLiteral("INBOX"), messages).ok());
    ImapSession session;
    open(session, user);
    ASSERT_EQ(session.messageCount(), 1000);
    int seen = 0;
    quint32 previousUid = 0;
    // Ten batches of 100; sequence numbers and subjects must line up across batch boundaries, and
    // UIDs keep rising.
    for (int start = 1; start <= session.messageCount(); start += 100) {
        auto batch = session.fetchSequenceHeaders(start, 100);
        ASSERT_TRUE(batch.ok()) << session.lastErrorText().toStdString();
        ASSERT_EQ(batch->messageCount(), 100);
        for (int i = 0; i < batch->messageCount(); ++i) {
            const MailMessage& header = batch->at(i);
            EXPECT_EQ(header.sequenceNumber(), start + i);
            EXPECT_EQ(header.subject(), QStringLiteral("Message %1").arg(start + i));
            EXPECT_GT(header.uid(), previousUid);
            previousUid = header.uid();
            ++seen;
        }
    }
    EXPECT_EQ(seen, 1000);
    EXPECT_TRUE(session.disconnect().ok());
}

TEST_P(ImapDovecot, AccountCheckAndItsShortErrorTexts)
{
    const QString user = newUser();
    // The untrusted-certificate case fails only where TLS is used, in the Tls and StartTls modes.
    const bool tls = GetParam().tls || GetParam().startTls;
    const struct
    {
        const char* name;
        QString host;
        quint16 port;
        QString password;
        TlsOptions tls;
        QString error;  // prefix; empty means success
    } cases[] = {
        {"good", s_server->host(), 0, {}, {s_server->caFile(), true}, QString()},
        {"closed port", QStringLiteral("127.0.0.1"), freeLoopbackPort(), {}, {s_server->caFile(), true},
         QStringLiteral("Invalid hostname or port.")},
        {"unknown host", QStringLiteral("imap.tavrolin-test.invalid"), 0, {}, {s_server->caFile(), true},
         QStringLiteral("WSAHOST_NOT_FOUND: Hostname not found.")},
        {"untrusted certificate", s_server->host(), 0, {}, {}, tls ? QStringLiteral("TLS handshake failed") : QString()},
        {"verification off", s_server->host(), 0, {}, {QString(), false}, QString()},
        {"by address", QStringLiteral("127.0.0.1"), 0, {}, {s_server->caFile(), true}, QString()},
        // Last: Dovecot delays the next login from the same address after a failed one.
        {"wrong password", s_server->host(), 0, QStringLiteral("wrong"), {s_server->caFile(), true},
         QStringLiteral("Authentication failed.")},
    };
    for (const auto& c : cases) {
        ImapSession session;
        configure(session);
        // Port 0 keeps the mode's port, and an empty password means the user's real one.
        if (c.port)
            session.setPort(c.port);
        session.setTlsOptions(c.tls);
        const QString password = c.password.isEmpty() ? QStringLiteral("pw-") + user : c.password;
        // && stops at the first failing step, so the error text is that step's.
        const bool ok = session.connect(c.host).ok() && session.login(user, password).ok()
                        && session.selectMailbox(QStringLiteral("Inbox")).ok();
        const QString error = session.lastErrorText();
        (void)session.disconnect();  // the error text was taken before
        if (c.error.isEmpty()) {
            EXPECT_TRUE(ok) << c.name << ": " << error.toStdString();
        } else {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_TRUE(error.startsWith(c.error)) << c.name << ": " << error.toStdString();
            // No error text may hold the user's password, which begins with pw-.
            EXPECT_FALSE(error.contains(QStringLiteral("pw-"))) << c.name;
        }
    }
}

// Each mode's name becomes the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Modes, ImapDovecot,
                         ::testing::Values(ImapMode{"Plain", false, false}, ImapMode{"Tls", true, false},
                                           ImapMode{"StartTls", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
