// The sample-message loaders against a private Dovecot: the newest message the filter takes, and nothing
// changed on the server.

#include "base/LanguageTexts.h"
#include "engine/SampleLoader.h"
#include "mail/GMimeInit.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"
#include "store/TaggedText.h"
#include "support/CoreApplication.h"
#include "support/DovecotServer.h"
#include "support/FakeMailServer.h"
#include "in_process_run.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds one message whose subject, Message-ID and body carry the same number, so a loaded sample
// can be traced back to its message by its subject. The date is passed in so that the newest by
// date need not be the newest by arrival.
QByteArray message(int number, const char* date)
{
    return "From: Shop <shop@webshop.example>\r\nTo: orders@demo.example\r\nSubject: Order " + QByteArray::number(number)
           + "\r\nMessage-ID: <sample-" + QByteArray::number(number) + "@webshop.example>\r\nDate: " + date
           + "\r\n\r\nOrder number: " + QByteArray::number(number) + "\r\n";
}

// Shared by all sample-loader tests: one mail server per suite. For each test, configure() fills
// in an account and a connection record, and load() hands them to the IMAP or POP3 loader.
class SampleLoader : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // If the server did not start, no mailboxes are filled; SetUp then fails every test
        // through its assertion on s_mail.
        s_mail = StartSuiteDovecot();
        if (!s_mail)
            return;
        EXPECT_TRUE(s_mail->addUser("sample", "pw").ok());
        // Message 1 is the newest by date although it came first.
        EXPECT_TRUE(s_mail
                        ->addMessages("sample", "INBOX",
                                      {message(1, "Fri, 11 Dec 2026 09:00:00 +0000"),
                                       message(2, "Mon, 7 Dec 2026 09:00:00 +0000"),
                                       message(3, "Tue, 8 Dec 2026 09:00:00 +0000"),
                                       message(4, "Wed, 9 Dec 2026 09:00:00 +0000"),
                                       message(5, "Thu, 10 Dec 2026 09:00:00 +0000")})
                        .ok());
        // A second mailbox of 2,000 messages, all with one date, gives the stop tests enough
        // header batches to count. With a batch size of 10 that makes 200 batches.
        EXPECT_TRUE(s_mail->addUser("many", "pw").ok());
        QList<QByteArray> many;
        for (int i = 1; i <= 2000; ++i)
            many.append(message(i, "Thu, 10 Dec 2026 09:00:00 +0000"));
        EXPECT_TRUE(s_mail->addMessages("many", "INBOX", many).ok());
    }
    static void TearDownTestSuite() { s_mail.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_mail);
        // Fixed texts for the language numbers the loaders use in their captions and error texts,
        // so the login test can compare exact strings.
        languageTexts().setText(410, "#410");
        languageTexts().setText(412, "#412");
        languageTexts().setText(413, "#413");
        languageTexts().setText(414, "#414");
    }

    void configure(int serverType, const QString& password, const QString& subjects)
    {
        // Indexed by server type: 0 and 2 use the plain IMAP port, 1 the IMAPS port, 3 plain POP3
        // and 4 POP3S. serverType must lie in 0..4.
        const quint16 ports[] = {s_mail->imapPort(), s_mail->imapsPort(), s_mail->imapPort(), s_mail->pop3Port(),
                                 s_mail->pop3sPort()};
        m_account.m_SERVERTYPE = serverType;
        m_account.m_SERVER = "127.0.0.1";
        m_account.m_Port = ports[serverType];
        // User and password are kept as the account record holds them: encrypted, then packed into
        // the binary form the loaders read back.
        m_account.m_USER = StoreTextInBinary(EncryptText(m_user));
        m_account.m_PASS = StoreTextInBinary(EncryptText(password));
        // A batch size of 2 for the five-message mailbox; the stop tests raise it to 10.
        m_account.m_MAXMSG = 2;
        // An empty subject list lets the filter take every message, as the first two cases rely
        // on.
        m_connection.m_FILTER = StoreTextInBinary(XmlElement("SUBJECT", subjects));
    }

    SampleLoadResult load(const SampleLoadControl& control = {}) const
    {
        // Types 3 and up go to the POP3 loader, lower ones to the IMAP loader. The default control
        // carries neither a stop flag nor a batch hook.
        return m_account.m_SERVERTYPE >= 3 ? LoadSampleMessagePop3(m_connection, m_account, {}, control)
                                           : LoadSampleMessageImap(m_connection, m_account, {}, control);
    }

    static std::unique_ptr<DovecotServer> s_mail;
    QString m_user = "sample";
    // Present so the account and connection records have a database to be constructed with; no
    // test here calls it.
    ConfigDatabase m_unused;
    CTAVROLIN_ACCOUNTS m_account{m_unused};
    CTAVROLIN_CONNECTS m_connection{m_unused};
};

std::unique_ptr<DovecotServer> SampleLoader::s_mail;

TEST_F(SampleLoader, FindsTheNewestTakenMessageAndChangesNothing)
{
    struct Case
    {
        int serverType;
        QString subjects;
        QString expectedSubject;
    };
    // Each case runs once over IMAP (type 0) and once over POP3 (type 3). Message 1 is newest by
    // date, yet without a filter the sample is Order 5. A subject that no message has gives no
    // message and no error.
    const Case cases[] = {
        {0, "", "Order 5"},        {3, "", "Order 5"},        // the newest of the last range
        {0, "Order 1", "Order 1"}, {3, "Order 1", "Order 1"},  // found as the first message
        {0, "Order 9", ""},        {3, "Order 9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1, subjects %2").arg(c.serverType).arg(c.subjects).toStdString());
        configure(c.serverType, "pw", c.subjects);
        const SampleLoadResult result = load();
        EXPECT_TRUE(result.errorText.isEmpty()) << result.errorText.toStdString();
        // An empty expected subject stands for no message at all.
        EXPECT_EQ(result.message ? result.message->subject() : QString(), c.expectedSubject);
    }
    // After all six loads the mailbox still holds five messages, none flagged. The "?" default
    // makes a failed flag query fail the comparison instead of passing as empty.
    EXPECT_EQ(s_mail->messageCount("sample", "INBOX").valueOr(-1), 5);
    for (quint32 uid = 1; uid <= 5; ++uid)
        EXPECT_EQ(s_mail->flags("sample", "INBOX", uid).valueOr({"?"}).join(' ').toStdString(), "") << uid;
}

TEST_F(SampleLoader, LoginFailuresComeBackAsTexts)
{
    // A wrong password over IMAP and then over POP3. Each protocol takes its caption and text
    // prefix from its own language numbers: 410 and 412 for IMAP, 413 and 414 for POP3.
    configure(0, "wrong", "");
    SampleLoadResult imap = load();
    EXPECT_FALSE(imap.message);
    EXPECT_EQ(imap.errorText, "#412Authentication failed.");
    EXPECT_EQ(imap.errorCaption, "#410");
    configure(3, "wrong", "");
    SampleLoadResult pop3 = load();
    EXPECT_FALSE(pop3.message);
    EXPECT_EQ(pop3.errorText, "#414Authentication failed.");
    EXPECT_EQ(pop3.errorCaption, "#413");
}

// With a filter that takes nothing, a batch size of 10 and 2,000 messages, a stop raised after the first
// header batch ends the load before the next; the uncancelled IMAP load shows that the hook counts batches.
TEST_F(SampleLoader, AStoppedLoadEndsAfterTheBatchItWasIn)
{
    m_user = "many";
    for (const int serverType : {0, 3}) {
        SCOPED_TRACE(serverType);
        // A subject no message has keeps the loader reading batch after batch unless it is
        // stopped.
        configure(serverType, "pw", "No such subject");
        m_account.m_MAXMSG = 10;
        StopFlag stop;
        int batches = 0;
        // The hook runs once per header batch and raises the stop on its first call. One further
        // batch may still be counted, hence the bounds of 1 and 2.
        const SampleLoadResult result = load({&stop, [&] {
                                                  ++batches;
                                                  stop.request();
                                              }});
        EXPECT_FALSE(result.message);
        EXPECT_TRUE(result.errorText.isEmpty()) << result.errorText.toStdString();
        EXPECT_GE(batches, 1);
        EXPECT_LE(batches, 2);
    }
    configure(0, "pw", "No such subject");
    m_account.m_MAXMSG = 10;
    int batches = 0;
    // Without a stop flag the load runs to the end: 2,000 messages in batches of 10 make exactly
    // 200 hook calls.
    EXPECT_FALSE(load({nullptr, [&] { ++batches; }}).message);
    EXPECT_EQ(batches, 200);
}

// A server that never greets: a stop raised before the load ends its connect wait at once, and the
// cancelled load reports no failure.
TEST_F(SampleLoader, AStopEndsTheWaitOnASilentServerWithoutAFailure)
{
    // Accepts the connection and sends nothing until the client closes, so a load waits for a
    // greeting that never comes.
    FakeMailServer silent([](FakeMailServer::Connection& connection) { connection.waitForClose(); });
    for (const int serverType : {0, 3}) {
        SCOPED_TRACE(serverType);
        configure(serverType, "pw", "");
        m_account.m_Port = silent.port();
        StopFlag stop;
        // Raised before the load starts, so the connect wait has to end on the flag rather than on
        // a timeout.
        stop.request();
        const SampleLoadResult result = load({&stop, {}});
        EXPECT_FALSE(result.message);
        // An empty error text shows the cancelled load was not reported as a failure.
        EXPECT_EQ(result.errorText.toStdString(), "");
    }
}

}  // namespace
