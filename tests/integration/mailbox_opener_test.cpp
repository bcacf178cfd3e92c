// The mailbox opener against a private Dovecot, and a scripted POP3 server for a refused STAT: each
// failed step named with its text, the session closed after it; an open mailbox with its count.

#include "engine/MailboxOpener.h"
#include "base/LanguageTexts.h"
#include "mail/GMimeInit.h"
#include "mail/ImapSession.h"
#include "mail/Pop3Session.h"
#include "support/CoreApplication.h"
#include "support/DovecotServer.h"
#include "support/LoopbackPorts.h"
#include "support/ParamName.h"
#include "support/ScriptedServer.h"
#include "support/TestLanguageFile.h"
#include "in_process_run.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The password begins with "pw-" so that the failure test can check that the error text never
// leaks it.
const QString kUser = QStringLiteral("opener");
const QString kPassword = QStringLiteral("pw-opener");

// What the row's account meets.
enum class Peer { ClosedPort, UntrustedCertificate, WrongPassword, MissingFolder, RefusedStat };

// One row of the failure table. The peer picks how rowAccount changes the account. The step and
// the error are the failedStep and the error-text start the opener is expected to report.
struct OpenFailure
{
    const char* name;
    ServerType type;
    Peer peer;
    MailboxOpenStep step;
    const char* error;  // the start of the reduced error text
};

// Answers a POP3 client up to the STAT, which it refuses.
QByteArray refusingStat(const QByteArray& line)
{
    // Only STAT is refused, so USER and PASS pass and the failure lands at the Select step. CAPA
    // gets "-ERR". The QUIT that arrives after the refusal is what the failure test checks as the
    // last command.
    if (line.startsWith("STAT"))
        return "-ERR mailbox locked\r\n";
    if (line.startsWith("QUIT"))
        return {};
    return line.startsWith("CAPA") ? "-ERR\r\n" : "+OK\r\n";
}

class MailboxOpenerTest : public ::testing::Test
{
protected:
    // One Dovecot serves the whole suite. If it does not start, s_mail stays null, and each SetUp
    // fails its assertion before any test touches the server.
    static void SetUpTestSuite()
    {
        s_mail = StartSuiteDovecot();
        if (s_mail) {
            EXPECT_TRUE(s_mail->addUser(kUser, kPassword).ok());
        }
    }
    static void TearDownTestSuite() { s_mail.reset(); }

    // The failure rows expect errors that begin with the texts of slots 1366 and 1456. TearDown
    // clears them again so that no other test sees them.
    void SetUp() override
    {
        ASSERT_TRUE(s_mail) << "Dovecot did not start";
        for (int slot : {1366, 1456})
            languageTexts().setText(slot, testLanguageText(slot));
    }
    void TearDown() override { languageTexts().clear(); }

    // Plain IMAP and STARTTLS both fall through to the plain IMAP port, since STARTTLS upgrades a
    // connection on that port.
    static quint16 dovecotPort(ServerType type)
    {
        switch (type) {
        case ServerType::ImapSsl:
            return s_mail->imapsPort();
        case ServerType::Pop3Plain:
            return s_mail->pop3Port();
        case ServerType::Pop3Ssl:
            return s_mail->pop3sPort();
        case ServerType::ImapPlain:
        case ServerType::ImapStartTls:
            break;
        }
        return s_mail->imapPort();
    }

    // A port of 0 means the Dovecot port for the type. A nonzero port overrides it.
    static MailAccount account(ServerType type, quint16 port = 0)
    {
        MailAccount mail;
        mail.host = s_mail->host();
        mail.port = port ? port : dovecotPort(type);
        mail.user = kUser;
        mail.password = kPassword;
        mail.serverType = type;
        return mail;
    }

    // The CA file is what lets Dovecot's certificate verify. Rows that clear options.tls meet the
    // same certificate without it.
    static MailboxOpenOptions options() { return {TlsOptions{s_mail->caFile(), true}, 5000}; }

    static std::unique_ptr<DovecotServer> s_mail;
};

std::unique_ptr<DovecotServer> MailboxOpenerTest::s_mail;

TEST_F(MailboxOpenerTest, OpensOnTheCountAndMakesTheFolderAskedFor)
{
    // These two messages are the whole INBOX of the suite's user, so both the IMAP and the POP3
    // open must count 2.
    ASSERT_TRUE(s_mail->addMessages(kUser, "INBOX", {"Subject: a\r\n\r\na\r\n", "Subject: b\r\n\r\nb\r\n"}).ok());
    const MailboxOpener imap(account(ServerType::ImapStartTls), options());
    // The first pass creates "Archive". The second finds it already there, so folderCreated is
    // false and the server's refusal of the create is kept in createRefusal.
    for (const bool existsAlready : {false, true}) {
        ImapSession session;
        const MailboxOpenResult opened = imap.openImap(session, {}, QStringLiteral("Archive"));
        ASSERT_TRUE(opened.ok()) << opened.error.toStdString();
        EXPECT_EQ(opened.messageCount, 2);
        EXPECT_EQ(opened.folderCreated, !existsAlready);
        EXPECT_EQ(opened.createRefusal.isEmpty(), !existsAlready) << opened.createRefusal.toStdString();
        EXPECT_TRUE(session.isConnected());
    }
    EXPECT_TRUE(s_mail->mailboxes(kUser).valueOr({}).contains(QStringLiteral("Archive")));

    Pop3Session pop3;
    const MailboxOpenResult opened = MailboxOpener(account(ServerType::Pop3Ssl), options()).openPop3(pop3);
    ASSERT_TRUE(opened.ok()) << opened.error.toStdString();
    EXPECT_EQ(opened.messageCount, 2);
    EXPECT_TRUE(pop3.isConnected());
}

class MailboxOpenerFailure : public MailboxOpenerTest, public ::testing::WithParamInterface<OpenFailure>
{
protected:
    // The account of the row, the scripted server running while the test needs it.
    MailAccount rowAccount(MailboxOpenOptions& options)
    {
        // Starts from the suite's Dovecot account for the row's type and changes only what the
        // peer needs. MissingFolder changes nothing here; its folder name is chosen in the test.
        const OpenFailure& row = GetParam();
        MailAccount mail = account(row.type);
        switch (row.peer) {
        case Peer::ClosedPort:
            // A free loopback port has nothing listening, so the connection is refused.
            mail.port = freeLoopbackPort();
            break;
        case Peer::UntrustedCertificate:
            options.tls = {};
            break;
        case Peer::WrongPassword:
            mail.password = QStringLiteral("wrong");
            break;
        case Peer::RefusedStat:
            // The scripted server is kept in a member so that it keeps listening until the test
            // ends.
            m_scripted = std::make_unique<ScriptedServer>("+OK ready\r\n", refusingStat);
            mail.host = QStringLiteral("127.0.0.1");
            mail.port = m_scripted->port();
            break;
        case Peer::MissingFolder:
            break;
        }
        return mail;
    }

    std::unique_ptr<ScriptedServer> m_scripted;
};

TEST_P(MailboxOpenerFailure, NamesItsStepWithTheTextAndClosesTheSession)
{
    const OpenFailure& row = GetParam();
    // rowAccount may clear options.tls, so the options are built here and handed to it before the
    // opener gets them.
    MailboxOpenOptions options = MailboxOpenerTest::options();
    const MailboxOpener opener(rowAccount(options), options);
    // Only the MissingFolder row asks for a folder, one that Dovecot does not have, so that SELECT
    // answers NO. Every other row asks for none.
    const QString folder = row.peer == Peer::MissingFolder ? QStringLiteral("No such folder") : QString();
    // Both sessions exist so that the unused one and the failed one can both be checked as
    // disconnected.
    ImapSession imap;
    Pop3Session pop3;
    const MailboxOpenResult opened = isImap(row.type) ? opener.openImap(imap, folder) : opener.openPop3(pop3);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(int(*opened.failedStep), int(row.step));
    EXPECT_TRUE(opened.error.startsWith(QLatin1String(row.error))) << opened.error.toStdString();
    EXPECT_FALSE(opened.error.contains(QLatin1String("pw-"))) << opened.error.toStdString();
    EXPECT_FALSE(imap.isConnected());
    EXPECT_FALSE(pop3.isConnected());
    // Only the RefusedStat row has a scripted server. Its last recorded command must be QUIT,
    // which shows the session was closed after the refusal.
    if (m_scripted) {
        EXPECT_EQ(m_scripted->commands().value(m_scripted->commands().size() - 1), "QUIT");
    }
}

// The TLS rows expect only the language text and a space. The library's text that follows is
// checked by MailboxOpenerTls.
const OpenFailure kFailures[] = {
    {"IMAP connection refused", ServerType::ImapPlain, Peer::ClosedPort, MailboxOpenStep::Connect,
     "#1366 Invalid hostname or port."},
    {"IMAP TLS handshake fails", ServerType::ImapSsl, Peer::UntrustedCertificate, MailboxOpenStep::Connect,
     "#1456 "},
    {"IMAP STARTTLS handshake fails", ServerType::ImapStartTls, Peer::UntrustedCertificate, MailboxOpenStep::Connect,
     "#1456 "},
    {"IMAP select refused", ServerType::ImapPlain, Peer::MissingFolder, MailboxOpenStep::Select, "SELECT failed: NO"},
    {"POP3 connection refused", ServerType::Pop3Plain, Peer::ClosedPort, MailboxOpenStep::Connect,
     "#1366 Invalid hostname or port."},
    {"POP3 TLS handshake fails", ServerType::Pop3Ssl, Peer::UntrustedCertificate, MailboxOpenStep::Connect,
     "#1456 "},
    {"POP3 STAT refused", ServerType::Pop3Plain, Peer::RefusedStat, MailboxOpenStep::Select,
     "STAT: -ERR mailbox locked"},
    // Last: Dovecot delays the next login from the same address after a failed one.
    {"IMAP login refused", ServerType::ImapSsl, Peer::WrongPassword, MailboxOpenStep::Login, "Authentication failed."},
    {"POP3 login refused", ServerType::Pop3Ssl, Peer::WrongPassword, MailboxOpenStep::Login, "Authentication failed."},
};

INSTANTIATE_TEST_SUITE_P(Steps, MailboxOpenerFailure, ::testing::ValuesIn(kFailures), ParamNameOfField());

// A TLS connection that fails says in words what failed, with the library's text after them.
enum class TlsPeer { PlainPort, UnknownAuthority, AddressNotInCertificate };

struct TlsCase
{
    const char* name;
    ServerType type;
    TlsPeer peer;
    int words;  // the language text that starts the error
};

// gtest finds this overload by argument-dependent lookup and prints only the row's name when it
// prints the parameter.
void PrintTo(const TlsCase& c, std::ostream* os)
{
    *os << c.name;
}

// This suite runs its own Dovecot rather than the shared one, so it first prepares the core
// application and the mail library itself. If start fails, s_mail is reset and every SetUp fails.
class MailboxOpenerTls : public ::testing::TestWithParam<TlsCase>
{
protected:
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        InitMailLibrary();
        // A certificate for the name alone, so that the address is another name.
        s_mail = std::make_unique<DovecotServer>();
        s_mail->setCertificateNames(QStringLiteral("DNS:localhost"));
        if (!s_mail->start())
            s_mail.reset();
    }
    static void TearDownTestSuite() { s_mail.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_mail) << "Dovecot did not start";
        // These slots are exactly the words values used by kTlsCases.
        for (int slot : {1455, 1456, 1457})
            languageTexts().setText(slot, testLanguageText(slot));
    }
    void TearDown() override { languageTexts().clear(); }

    static MailboxOpenResult open(const TlsCase& row)
    {
        MailAccount mail;
        // Connecting by address while the certificate names only localhost makes the host-name
        // check fail.
        mail.host = row.peer == TlsPeer::AddressNotInCertificate ? QStringLiteral("127.0.0.1") : s_mail->host();
        const bool plainPort = row.peer == TlsPeer::PlainPort;
        // A PlainPort row points a TLS client at the plain port, so the handshake meets an
        // unencrypted greeting. STARTTLS always uses the plain IMAP port. For example, ImapSsl
        // with PlainPort gets imapPort, ImapStartTls with UnknownAuthority gets imapPort, and
        // Pop3Ssl with UnknownAuthority gets pop3sPort.
        mail.port = isImap(row.type) ? (plainPort || row.type == ServerType::ImapStartTls ? s_mail->imapPort() : s_mail->imapsPort())
                                     : (plainPort ? s_mail->pop3Port() : s_mail->pop3sPort());
        mail.user = kUser;
        mail.password = kPassword;
        mail.serverType = row.type;
        // These are the same trusted options as in MailboxOpenerTest. Only the UnknownAuthority
        // rows drop them.
        MailboxOpenOptions options{TlsOptions{s_mail->caFile(), true}, 5000};
        if (row.peer == TlsPeer::UnknownAuthority)
            options.tls = {};
        const MailboxOpener opener(mail, options);
        ImapSession imap;
        Pop3Session pop3;
        // Only the session matching the type is used. Both are local, so each is closed when open
        // returns.
        return isImap(row.type) ? opener.openImap(imap, {}) : opener.openPop3(pop3);
    }

    static std::unique_ptr<DovecotServer> s_mail;
};

std::unique_ptr<DovecotServer> MailboxOpenerTls::s_mail;

TEST_P(MailboxOpenerTls, SaysInWordsWhatFailedAndKeepsTheLibrarysText)
{
    const MailboxOpenResult opened = open(GetParam());
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(int(*opened.failedStep), int(MailboxOpenStep::Connect));
    // The error must start with the slot's words and one space, and then carry more than 5 further
    // characters of the library's text. For example, with words of 10 characters, the error must
    // be longer than 15. It must not be the generic "TLS handshake failed".
    const QString words = testLanguageText(GetParam().words) + QLatin1Char(' ');
    EXPECT_TRUE(opened.error.startsWith(words)) << opened.error.toStdString();
    EXPECT_GT(opened.error.size(), words.size() + 5) << opened.error.toStdString();
    EXPECT_FALSE(opened.error.contains(QLatin1String("TLS handshake failed"))) << opened.error.toStdString();
}

// Each TlsPeer appears with every type it applies to. The words slot follows the peer: 1455 for
// the plain port, 1456 for an unknown authority, 1457 for an address not in the certificate.
const TlsCase kTlsCases[] = {
    {"IMAP with TLS on the plain port", ServerType::ImapSsl, TlsPeer::PlainPort, 1455},
    {"POP3 with TLS on the plain port", ServerType::Pop3Ssl, TlsPeer::PlainPort, 1455},
    {"IMAP certificate of an unknown authority", ServerType::ImapSsl, TlsPeer::UnknownAuthority, 1456},
    {"STARTTLS certificate of an unknown authority", ServerType::ImapStartTls, TlsPeer::UnknownAuthority, 1456},
    {"POP3 certificate of an unknown authority", ServerType::Pop3Ssl, TlsPeer::UnknownAuthority, 1456},
    {"IMAP address not in the certificate", ServerType::ImapSsl, TlsPeer::AddressNotInCertificate, 1457},
    {"STARTTLS address not in the certificate", ServerType::ImapStartTls, TlsPeer::AddressNotInCertificate, 1457},
};

INSTANTIATE_TEST_SUITE_P(Failures, MailboxOpenerTls, ::testing::ValuesIn(kTlsCases), ParamNameOfField());

}  // namespace
