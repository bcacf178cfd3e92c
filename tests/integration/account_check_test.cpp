// The account check against a private Dovecot: each server type's success and each failed step with its
// text, never a credential; and against a server that accepts and never answers, a stop that ends it.

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/StopFlag.h"
#include "engine/AccountCheck.h"
#include "startup/LoadSettings.h"
#include "support/DovecotServer.h"
#include "support/FakeMailServer.h"
#include "support/LoopbackPorts.h"
#include "support/ParamName.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "in_process_run.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace {

// Used both as the Dovecot user's password and as the account's, so that each outcome text can be
// checked for not containing it.
const QString kPassword = QStringLiteral("pw-anna");

// How a case departs from a working account: a wrong password, a port nothing listens on, or a
// host the resolver rejects.
enum class Peer { Dovecot, WrongPassword, ClosedPort, UnknownHost };

// textSlot and captionSlot are numbers of texts in the test language file; cause, when it is not
// empty, goes after a line break in the expected text.
struct CheckCase
{
    const char* name;
    ServerType type;
    Peer peer;
    int textSlot;
    const char* cause;  // after the text's line break; empty: none
    int captionSlot;
    MessageIcon icon;
};

// Traced: "POP3 wrong password" expects language text 124, a line break and "Authentication
// failed.", with caption 123 and the stop icon. Success cases have no cause and the information
// icon.
const CheckCase kCases[] = {
    {"IMAP", ServerType::ImapPlain, Peer::Dovecot, 116, "", 117, MessageIcon::Information},
    {"IMAPS", ServerType::ImapSsl, Peer::Dovecot, 116, "", 117, MessageIcon::Information},
    {"STARTTLS", ServerType::ImapStartTls, Peer::Dovecot, 116, "", 117, MessageIcon::Information},
    {"POP3", ServerType::Pop3Plain, Peer::Dovecot, 122, "", 123, MessageIcon::Information},
    {"POP3S", ServerType::Pop3Ssl, Peer::Dovecot, 122, "", 123, MessageIcon::Information},
    {"IMAP wrong password", ServerType::ImapSsl, Peer::WrongPassword, 119, "Authentication failed.", 117,
     MessageIcon::Stop},
    {"POP3 wrong password", ServerType::Pop3Ssl, Peer::WrongPassword, 124, "Authentication failed.", 123,
     MessageIcon::Stop},
    {"IMAP closed port", ServerType::ImapPlain, Peer::ClosedPort, 118, "#1366 Invalid hostname or port.", 117,
     MessageIcon::Stop},
    {"POP3 closed port", ServerType::Pop3Plain, Peer::ClosedPort, 124, "#1366 Invalid hostname or port.", 123,
     MessageIcon::Stop},
    {"unresolvable host", ServerType::ImapSsl, Peer::UnknownHost, 121, "", 117, MessageIcon::Stop},
};

// A resolver that knows localhost only.
bool onlyLocalhost(const QString& host, const StopFlag&)
{
    // Any other name fails to resolve, so "no-such-host.invalid" ends the check at its first step
    // without a lookup outside the machine.
    return host == QLatin1String("localhost");
}

class AccountCheckTest : public ::testing::Test
{
protected:
    // One Dovecot serves the whole suite. If it fails to start, s_mail stays null and each
    // parameterised test fails on its own ASSERT.
    static void SetUpTestSuite()
    {
        s_mail = StartSuiteDovecot();
        if (s_mail) {
            EXPECT_TRUE(s_mail->addUser("anna", kPassword).ok());
        }
    }
    static void TearDownTestSuite() { s_mail.reset(); }

    // Writes the test language file into the temporary home and loads settings from it.
    // LoadSettings gives an empty optional on success, so any value there is an error.
    void SetUp() override
    {
        ASSERT_TRUE(writeTestLanguageFile(m_home.resDir() + "/english.lang"));
        appSettings().reset();
        ASSERT_FALSE(LoadSettings(appSettings()).has_value());
    }
    void TearDown() override
    {
        // Clears the loaded texts and the shared settings, so the next test starts from nothing.
        languageTexts().clear();
        appSettings().reset();
    }

    // Trusts the suite Dovecot's CA file and verifies the peer. Without a server, the CA file is
    // empty.
    static TlsOptions tls() { return TlsOptions{s_mail ? s_mail->caFile() : QString(), true}; }

    static std::unique_ptr<DovecotServer> s_mail;
    TempHome m_home;
    StopFlag m_stop;
    QStringList m_steps;
};

std::unique_ptr<DovecotServer> AccountCheckTest::s_mail;

class AccountCheckCases : public AccountCheckTest, public ::testing::WithParamInterface<CheckCase>
{
};

quint16 dovecotPort(const DovecotServer& mail, ServerType type)
{
    // Indexed by the ServerType value, so the order here must follow the enumerators used in
    // kCases. STARTTLS shares the plain IMAP port.
    const quint16 ports[] = {mail.imapPort(), mail.imapsPort(), mail.imapPort(), mail.pop3Port(), mail.pop3sPort()};
    return ports[int(type)];
}

TEST_P(AccountCheckCases, TellsTheOutcomeInItsOwnWords)
{
    ASSERT_TRUE(s_mail) << "Dovecot did not start";
    const CheckCase& c = GetParam();
    // A working account for anna on localhost. Each peer below changes one setting of it.
    AccountSettings account{c.type, "localhost", dovecotPort(*s_mail, c.type), "anna", kPassword,
                            "anna@example.org", false};
    if (c.peer == Peer::WrongPassword)
        account.password = "wrong";
    if (c.peer == Peer::ClosedPort)
        account.port = freeLoopbackPort();
    if (c.peer == Peer::UnknownHost)
        account.server = "no-such-host.invalid";
    const AccountCheckOutcome outcome =
        CheckAccount(account, tls(), onlyLocalhost, m_stop, [this](const QString& step) { m_steps << step; });
    // The expected text is the slot's text, with " no-such-host.invalid" added for the unknown
    // host and the cause after a line break. For example, "IMAP closed port" gives text 118, a
    // line break and its cause.
    QString text = testLanguageText(c.textSlot);
    if (c.peer == Peer::UnknownHost)
        text += " no-such-host.invalid";
    if (*c.cause)
        text += "\n" + QString::fromLatin1(c.cause);
    EXPECT_EQ(outcome.text, text);
    EXPECT_EQ(outcome.caption, testLanguageText(c.captionSlot));
    EXPECT_EQ(outcome.icon, c.icon);
    EXPECT_FALSE(outcome.text.contains(kPassword));
    // The steps it went through, each announced as it began.
    QStringList steps = {testLanguageText(1318), testLanguageText(1319), testLanguageText(1320),
                         testLanguageText(1321)};
    // How many steps were announced: 1 when the host is unknown, 2 when the port is closed, 3 when
    // the password is wrong, and all 4 on success.
    const int reached = c.peer == Peer::UnknownHost ? 1 : c.peer == Peer::ClosedPort ? 2 : c.peer == Peer::WrongPassword ? 3 : 4;
    EXPECT_EQ(m_steps, steps.mid(0, reached));
}

INSTANTIATE_TEST_SUITE_P(Peers, AccountCheckCases, ::testing::ValuesIn(kCases), ParamNameOfField());

// A server that takes the connection and never says a word: the check waits for the greeting.
class SilentServerCheck : public AccountCheckTest, public ::testing::WithParamInterface<ServerType>
{
};

TEST_P(SilentServerCheck, EndsSoonAfterTheStop)
{
    // Each connection is held open for up to 60 s without a greeting.
    FakeMailServer silent([](FakeMailServer::Connection& connection) { connection.waitForClose(60000); });
    const AccountSettings account{GetParam(), "localhost", silent.port(), "anna", kPassword, "anna@example.org", false};
    // Runs the check on another thread, so this one can request the stop. The future's destructor
    // waits for the task, so the references it captures outlive it even if an ASSERT returns
    // early.
    auto checked = std::async(std::launch::async, [&] {
        return CheckAccount(account, tls(), onlyLocalhost, m_stop, [](const QString&) {});
    });
    // Still waiting for the greeting, long before any time-out.
    ASSERT_EQ(checked.wait_for(std::chrono::milliseconds(600)), std::future_status::timeout);
    QElapsedTimer sinceStop;
    sinceStop.start();
    // The stop is requested only after the check is seen to be still waiting, so the timing below
    // measures the stop alone.
    m_stop.request();
    // Generous: the check's own time-out is 30 s.
    ASSERT_EQ(checked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_LT(sinceStop.elapsed(), 10000);
    // A single connection: the stopped check did not try the server again.
    EXPECT_EQ(silent.connectionCount(), 1);
    EXPECT_TRUE(checked.get().text.endsWith("Stopped on request.")) ;
}

// Each type gets a short test name; any type other than the two IMAP ones is named POP3.
INSTANTIATE_TEST_SUITE_P(Types, SilentServerCheck,
                         ::testing::Values(ServerType::ImapPlain, ServerType::ImapSsl, ServerType::Pop3Plain),
                         [](const auto& info) { return std::string(info.param == ServerType::ImapPlain ? "IMAP"
                                                                   : info.param == ServerType::ImapSsl ? "IMAPS"
                                                                                                       : "POP3"); });

}  // namespace
