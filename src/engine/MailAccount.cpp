/*
 * Turns an account row into a MailAccount with decrypted credentials and bounded numbers, and
 * hands those values to a POP3 or IMAP session. Small helpers read the TLS options and mail
 * deadline from the settings, and the source folder from a connection's text.
 */
#include "engine/MailAccount.h"

#include "app/AppSettings.h"
#include "mail/ImapSession.h"
#include "mail/Pop3Session.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"

#include <algorithm>

MailAccount MailAccount::fromRecord(const CTAVROLIN_ACCOUNTS& account)
{
    MailAccount result;
    result.host = account.m_SERVER.trimmed();
    // A stored port outside 0..65535 is clamped before the 16-bit cast rather than wrapped; for
    // example, 70000 gives 65535 and -1 gives 0.
    result.port = static_cast<quint16>(std::clamp(account.m_Port, 0, 65535));
    result.user = DecryptText(LoadTextFromBinary(account.m_USER));
    result.password = DecryptText(LoadTextFromBinary(account.m_PASS));
    result.serverType = account.serverType();
    result.batchSize = std::max(1, account.m_MAXMSG);  // a batch below 1 would never advance
    result.email = account.m_EMAIL;
    return result;
}

void MailAccount::configure(Pop3Session& session, int timeoutMs, const TlsOptions& tls, int exchangeMs) const
{
    session.setPort(port);
    session.setHost(host);
    session.setUser(user);
    session.setPassword(password);
    session.setSsl(serverType == ServerType::Pop3Ssl);
    session.setTlsOptions(tls);
    session.setTimeouts(timeoutMs, timeoutMs, exchangeMs);
}

// Only port, TLS mode and timeouts are set on the IMAP session; the host and credentials are
// passed to connect() and login() instead.
void MailAccount::configure(ImapSession& session, int timeoutMs, const TlsOptions& tls, int exchangeMs) const
{
    session.setPort(port);
    session.setSsl(serverType == ServerType::ImapSsl);
    session.setStartTls(serverType == ServerType::ImapStartTls);
    session.setTlsOptions(tls);
    session.setTimeouts(timeoutMs, timeoutMs, exchangeMs);
}

TlsOptions TlsOptionsOf(const AppSettings& settings)
{
    return TlsOptions{settings.values().m_strTlsCaFile, settings.values().m_bTlsVerify};
}

QString NamedSourceFolder(const QString& text0)
{
    const QString folder = text0.trimmed();
    const QString lower = folder.toLower();
    // The comparison is on the trimmed, lowered text, so "INBOX" or " Posteingang " both give the
    // inbox.
    if (lower == QLatin1String("inbox") || lower == QLatin1String("posteingang"))
        return {};
    return folder;
}

int MailDeadlineMsOf(const AppSettings& settings)
{
    // Seconds to milliseconds; for example, 30 gives 30000.
    return settings.values().m_nMailDeadlineSeconds * 1000;
}
