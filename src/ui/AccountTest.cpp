/*
 * Runs the account test behind TestAccount. It checks the host first. It then sets up an IMAP or
 * POP3 session from the account's port, TLS mode and time-outs. The first failing step becomes a
 * Stop outcome with that step's language text and the session's simplified error.
 */
#include "ui/AccountTest.h"

#include "base/LanguageTexts.h"
#include "engine/MailErrorText.h"
#include "mail/ImapSession.h"
#include "mail/Pop3Session.h"

namespace {

// The connect limit is the same for both protocols. Reads get 30 s on IMAP and 5 s on POP3.
constexpr int kConnectMs = 5000;
constexpr int kImapReadMs = 30000;
constexpr int kPop3ReadMs = 5000;

// The text is the step's language slot, a newline, then the cause. The caption comes from
// captionSlot.
AccountTestOutcome failed(int slot, int captionSlot, const QString& cause)
{
    return {lang(slot) + QLatin1Char('\n') + cause, lang(captionSlot), MessageIcon::Stop};
}

AccountTestOutcome testImap(const AccountSettings& account, const TlsOptions& tls)
{
    ImapSession session;
    session.setPort(quint16(account.port));
    session.setSsl(account.serverType == ServerType::ImapSsl);
    session.setStartTls(account.serverType == ServerType::ImapStartTls);
    session.setTlsOptions(tls);
    session.setTimeouts(kConnectMs, kImapReadMs);
    // Builds the outcome before disconnecting, so the cause is the error text that the failing
    // step left.
    const auto failure = [&](int slot) {
        AccountTestOutcome outcome = failed(slot, 117, SimplifyImapError(session.lastErrorText()));
        session.disconnect();
        return outcome;
    };
    if (!session.connect(account.server))
        return failure(118);
    // A host name containing "yahoo" gets an ID command before login.
    if (account.server.contains(QLatin1String("yahoo")))
        session.sendRawCommand(QStringLiteral("ID (\"GUID\" \"1\")"));
    if (!session.login(account.user, account.password))
        return failure(119);
    if (!session.selectMailbox(QStringLiteral("Inbox")))
        return failure(120);
    session.disconnect();
    return {lang(116), lang(117), MessageIcon::Information};
}

AccountTestOutcome testPop3(const AccountSettings& account, const TlsOptions& tls)
{
    Pop3Session session;
    session.setHost(account.server);
    session.setPort(quint16(account.port));
    session.setUser(account.user);
    session.setPassword(account.password);
    session.setSsl(account.serverType == ServerType::Pop3Ssl);
    session.setTlsOptions(tls);
    session.setTimeouts(kConnectMs, kPop3ReadMs);
    if (!session.verifyLogin())
        return failed(124, 123, SimplifyPop3Error(session.lastErrorText()));
    return {lang(122), lang(123), MessageIcon::Information};
}

}  // namespace

AccountTestOutcome TestAccount(const AccountSettings& account, const TlsOptions& tls, const HostExistsCheck& hostExists)
{
    // An unknown host gives an Information outcome, not Stop, and opens no session.
    if (!hostExists(account.server))
        return {lang(121) + QLatin1Char(' ') + account.server, lang(117), MessageIcon::Information};
    return isImap(account.serverType) ? testImap(account, tls) : testPop3(account, tls);
}
