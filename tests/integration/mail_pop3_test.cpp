/*
 * Drives Pop3Session against a local Dovecot server in plain and TLS modes, and once against a
 * scripted fake server that sends a large message slowly. Dovecot and its users are created once
 * per suite; tests skip when Dovecot is missing, and each takes a fresh user whose inbox is filled
 * through the server helper before the session connects. The checks cover header batches and
 * UIDLs, full and peeked retrieval, deletions that only take effect when the session ends, and the
 * short error texts of a login check.
 */
#include "mail_samples.h"

#include "mail/GMimeInit.h"
#include "mail/Pop3Session.h"
#include "support/CoreApplication.h"
#include "support/DovecotServer.h"
#include "support/FakeMailServer.h"

#include <gtest/gtest.h>

#include <QSet>

#include <memory>

namespace {

constexpr int kTimeoutMs = 5000;
// Four tests per mode times two modes use 8 of these users.
constexpr int kUsers = 12;

struct Pop3Mode
{
    const char* name;
    // Selects the POP3S port with implicit TLS; there is no STARTTLS mode.
    bool tls;
};

class Pop3Dovecot : public ::testing::TestWithParam<Pop3Mode>
{
protected:
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        InitMailLibrary();
        if (!DovecotServer::isInstalled())
            return;
        s_server = std::make_unique<DovecotServer>();
        // Users made before the start are known at once.
        for (int i = 1; i <= kUsers; ++i)
            EXPECT_TRUE(s_server->addUser(QStringLiteral("pop%1").arg(i), QStringLiteral("pw-pop%1").arg(i)).ok());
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
    QString newUser(const QList<QByteArray>& messages = {})
    {
        // One counter for all instances and modes, since it is a function-local static.
        static int counter = 0;
        EXPECT_LT(counter, kUsers);
        const QString user = QStringLiteral("pop%1").arg(++counter);
        // Messages go into the inbox before any session connects.
        if (!messages.isEmpty()) {
            EXPECT_TRUE(s_server->addMessages(user, QStringLiteral("INBOX"), messages).ok());
        }
        return user;
    }

    void configure(Pop3Session& session, const QString& user)
    {
        session.setHost(s_server->host());
        session.setPort(GetParam().tls ? s_server->pop3sPort() : s_server->pop3Port());
        session.setSsl(GetParam().tls);
        session.setUser(user);
        // Passwords follow the pw-<user> form used when the users were added.
        session.setPassword(QStringLiteral("pw-") + user);
        session.setTlsOptions(TlsOptions{s_server->caFile(), true});
        session.setTimeouts(kTimeoutMs, kTimeoutMs);
    }

    static std::unique_ptr<DovecotServer> s_server;
    static Status s_started;
};

std::unique_ptr<DovecotServer> Pop3Dovecot::s_server;
Status Pop3Dovecot::s_started = Status::success();

TEST_P(Pop3Dovecot, ReadsHeadersAndMessagesAndDeletesAtQuit)
{
    QList<QByteArray> messages;
    for (int i = 1; i <= 7; ++i)
        messages << sampleMessage(i);
    const QString user = newUser(messages);

    Pop3Session session;
    configure(session, user);
    // checkMail returns the number of messages in the box.
    auto count = session.checkMail();
    ASSERT_TRUE(count.ok()) << session.lastErrorText().toStdString();
    EXPECT_EQ(*count, 7);

    // Indexes are zero-based and inclusive: 0 to 4 gives five messages, and 5 to 100 is clipped to
    // the two that are left.
    auto first = session.getHeaders(0, 4);
    ASSERT_TRUE(first.ok()) << session.lastErrorText().toStdString();
    auto rest = session.getHeaders(5, 100);
    ASSERT_TRUE(rest.ok()) << session.lastErrorText().toStdString();
    ASSERT_EQ(first->messageCount(), 5);
    ASSERT_EQ(rest->messageCount(), 2);
    QSet<QString> uidls;
    for (const MessageBundle* bundle : {&first.value(), &rest.value()}) {
        for (int i = 0; i < bundle->messageCount(); ++i) {
            const MailMessage& header = bundle->at(i);
            // Subject numbers match sequence numbers, and each UIDL is non-empty and, by the set
            // size below, distinct.
            EXPECT_EQ(header.subject(), QStringLiteral("Message %1").arg(header.sequenceNumber()));
            EXPECT_FALSE(header.uidl().isEmpty());
            uidls.insert(header.uidl());
        }
    }
    EXPECT_EQ(uidls.size(), 7);

    // first->at(2) is Message 3; its full bytes must equal what was added.
    auto full = session.getFullEmail(first->at(2));
    ASSERT_TRUE(full.ok()) << session.lastErrorText().toStdString();
    EXPECT_EQ(full->mimeBytes(), messages.at(2));
    EXPECT_EQ(full->uidl(), first->at(2).uidl());

    // A peek leaves the message unread for IMAP clients; RETR marks it seen when the session ends.
    auto peeked = session.getFullEmail(first->at(4), true);
    ASSERT_TRUE(peeked.ok()) << session.lastErrorText().toStdString();
    EXPECT_EQ(peeked->mimeBytes(), messages.at(4));

    // Marks Messages 2 and 4 for deletion by UIDL; the server still holds all seven until the
    // session ends.
    ASSERT_TRUE(session.deleteMultiple({first->at(1).uidl(), first->at(3).uidl()}).ok())
        << session.lastErrorText().toStdString();
    EXPECT_EQ(*s_server->messageCount(user, QStringLiteral("INBOX")), 7);
    ASSERT_TRUE(session.endSession().ok()) << session.lastErrorText().toStdString();
    EXPECT_EQ(*s_server->messageCount(user, QStringLiteral("INBOX")), 5);
    // The number is passed as the UID; the checks take UID 3 as Message 3, the fully retrieved
    // one, and UID 5 as Message 5, the peeked one.
    const auto flagsOf = [&](int sequence) {
        return s_server->flags(user, QStringLiteral("INBOX"), quint32(sequence)).valueOr({}).join(' ');
    };
    EXPECT_TRUE(flagsOf(3).contains(QStringLiteral("\\Seen"))) << flagsOf(3).toStdString();
    EXPECT_FALSE(flagsOf(5).contains(QStringLiteral("\\Seen"))) << flagsOf(5).toStdString();

    // A later session numbers the remaining messages afresh; deleted UIDLs are gone.
    Pop3Session again;
    configure(again, user);
    auto after = again.getHeaders(0, 10);
    ASSERT_TRUE(after.ok());
    QStringList subjects;
    for (int i = 0; i < after->messageCount(); ++i)
        subjects << after->at(i).subject();
    EXPECT_EQ(subjects, QStringList({"Message 1", "Message 3", "Message 5", "Message 6", "Message 7"}));
    // A UIDL deleted in the earlier session no longer exists, so deleting it again fails.
    EXPECT_FALSE(again.deleteMultiple({first->at(1).uidl()}).ok());
    EXPECT_TRUE(again.endSession().ok());
}

TEST_P(Pop3Dovecot, DeletionsWithoutQuitAreDropped)
{
    const QString user = newUser({sampleMessage(1), sampleMessage(2)});
    {
        Pop3Session session;
        configure(session, user);
        auto headers = session.getHeaders(0, 1);
        ASSERT_TRUE(headers.ok());
        // The session goes out of scope without endSession, so the marked deletion is never
        // carried out.
        ASSERT_TRUE(session.deleteMultiple({headers->at(0).uidl()}).ok());
    }
    EXPECT_EQ(*s_server->messageCount(user, QStringLiteral("INBOX")), 2);
}

TEST_P(Pop3Dovecot, ThousandMessagesInBatches)
{
    QList<QByteArray> messages;
    for (int i = 1; i <= 1000; ++i)
        messages << sampleMessage(i);
    const QString user = newUser(messages);
    Pop3Session session;
    configure(session, user);
    auto count = session.checkMail();
    ASSERT_TRUE(count.ok());
    ASSERT_EQ(*count, 1000);
    QSet<QString> uidls;
    int seen = 0;
    for (int start = 1; start <= *count; start += 100) {
        // Zero-based inclusive bounds: start 1 asks for 0 to 99, and start 901 asks for 900 to
        // 999.
        auto batch = session.getHeaders(start - 1, start + 99 - 1);
        ASSERT_TRUE(batch.ok()) << session.lastErrorText().toStdString();
        ASSERT_EQ(batch->messageCount(), 100);
        for (int i = 0; i < batch->messageCount(); ++i) {
            EXPECT_EQ(batch->at(i).sequenceNumber(), start + i);
            EXPECT_EQ(batch->at(i).subject(), QStringLiteral("Message %1").arg(start + i));
            uidls.insert(batch->at(i).uidl());
            ++seen;
        }
    }
    EXPECT_EQ(seen, 1000);
    // All 1000 UIDLs are distinct.
    EXPECT_EQ(uidls.size(), 1000);
    EXPECT_TRUE(session.endSession().ok());
}

TEST_P(Pop3Dovecot, LoginCheckAndItsShortErrorTexts)
{
    const QString user = newUser();
    {
        Pop3Session session;
        configure(session, user);
        // verifyLogin logs in and leaves the session disconnected.
        EXPECT_TRUE(session.verifyLogin().ok()) << session.lastErrorText().toStdString();
        EXPECT_FALSE(session.isConnected());
    }
    // Only the Tls mode rejects the untrusted certificate; plain mode never checks it.
    const QString untrusted = GetParam().tls ? QStringLiteral("TLS handshake failed") : QString();
    const struct
    {
        const char* name;
        QString host;
        quint16 port;
        QString password;
        TlsOptions tls;
        QString error;  // prefix; empty means success
    } cases[] = {
        {"closed port", QStringLiteral("127.0.0.1"), freeLoopbackPort(), {}, {s_server->caFile(), true},
         QStringLiteral("Invalid hostname or port.")},
        {"unknown host", QStringLiteral("mail.tavrolin-test.invalid"), 0, {}, {s_server->caFile(), true},
         QStringLiteral("WSAHOST_NOT_FOUND: Hostname not found.")},
        {"untrusted certificate", s_server->host(), 0, {}, {}, untrusted},
        {"verification off", s_server->host(), 0, {}, {QString(), false}, QString()},
        {"by address", QStringLiteral("127.0.0.1"), 0, {}, {s_server->caFile(), true}, QString()},
        // Last: Dovecot delays the next login from the same address after a failed one.
        {"wrong password", s_server->host(), 0, QStringLiteral("wrong"), {s_server->caFile(), true},
         QStringLiteral("Authentication failed.")},
    };
    for (const auto& c : cases) {
        Pop3Session session;
        // Each case starts from the mode's settings and overrides host, port, password and TLS
        // options only where given.
        configure(session, user);
        session.setHost(c.host);
        if (c.port)
            session.setPort(c.port);
        if (!c.password.isEmpty())
            session.setPassword(c.password);
        session.setTlsOptions(c.tls);
        const Status verified = session.verifyLogin();
        if (c.error.isEmpty()) {
            EXPECT_TRUE(verified.ok()) << c.name << ": " << session.lastErrorText().toStdString();
        } else {
            EXPECT_FALSE(verified.ok()) << c.name;
            EXPECT_TRUE(session.lastErrorText().startsWith(c.error)) << c.name << ": " << session.lastErrorText().toStdString();
        }
    }
}

// With the runs' read time-out and the default MAILDEADLINE, a 10 MB message that a server sends at
// 50 KB/s (200 s) arrives whole: a transfer that keeps moving is not cut, whatever its size. Real time,
// so scripts/stress runs it; pop3_session_test has the same flow scaled down to seconds.
TEST(Pop3SlowServerStress, TenMegabytesAtFiftyKilobytesPerSecondArriveWithTheDefaults)
{
    ensureCoreApplication();
    InitMailLibrary();
    // Grows the body in 78-byte lines until it reaches 10,000,000 bytes.
    QByteArray message = "Subject: big\r\nMessage-ID: <big@example.org>\r\n\r\n";
    while (message.size() < 10 * 1000 * 1000)
        message += QByteArray(76, 'b') + "\r\n";
    // The fake answers each command line: CAPA is refused, STAT and UIDL describe one message, TOP
    // 1 2 gets only the header up to the blank line, RETR 1 is sent paced, and anything else gets
    // +OK.
    FakeMailServer server([&message](FakeMailServer::Connection& c) {
        c.send("+OK ready\r\n");
        while (auto line = c.readLine()) {
            if (*line == "CAPA")
                c.send("-ERR\r\n");
            else if (*line == "STAT")
                c.send("+OK 1 " + QByteArray::number(message.size()) + "\r\n");
            else if (*line == "UIDL")
                c.send("+OK\r\n1 big\r\n.\r\n");
            else if (*line == "TOP 1 2")
                c.send("+OK\r\n" + message.left(message.indexOf("\r\n\r\n") + 4) + ".\r\n");
            else if (*line == "RETR 1")
                c.sendPaced("+OK\r\n" + message + ".\r\n", 5000, 100);
            else
                c.send("+OK\r\n");
        }
    });
    Pop3Session session;
    session.setHost(QStringLiteral("127.0.0.1"));
    session.setPort(server.port());
    session.setUser(QStringLiteral("joe"));
    session.setPassword(QStringLiteral("pw"));
    session.setTimeouts(30000, 30000);  // the runs' time-outs; the deadline keeps its default
    // Indexes 0 to 0 ask for the single message's header.
    auto headers = session.getHeaders(0, 0);
    ASSERT_TRUE(headers.ok()) << session.lastErrorText().toStdString();
    ASSERT_EQ(headers->messageCount(), 1);
    auto full = session.getFullEmail(headers->at(0));
    ASSERT_TRUE(full.ok()) << session.lastErrorText().toStdString();
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both ten-megabyte values.
    EXPECT_TRUE(full->mimeBytes() == message);
    EXPECT_TRUE(session.endSession().ok());
}

// Each mode's name becomes the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Modes, Pop3Dovecot, ::testing::Values(Pop3Mode{"Plain", false}, Pop3Mode{"Tls", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
