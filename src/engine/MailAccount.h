#pragma once

#include "mail/TlsOptions.h"
#include "store/ServerType.h"

#include <QString>

#include <optional>

class AppSettings;
class CTAVROLIN_ACCOUNTS;
class ImapSession;
class Pop3Session;

// What a mailbox run needs from an account row, with the credentials decrypted.
struct MailAccount
{
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
    std::optional<ServerType> serverType;  // empty for a stored value outside the enum
    int batchSize = 1;  // MAXMSG, at least 1
    QString email;

    static MailAccount fromRecord(const CTAVROLIN_ACCOUNTS& account);

    bool isImap() const { return serverType && ::isImap(*serverType); }
    bool isPop3() const { return serverType && ::isPop3(*serverType); }
    // The "ID" command goes to servers whose name asks for it right after connecting.
    bool wantsIdCommand() const { return host.contains(QLatin1String("yahoo")); }

    void configure(Pop3Session& session, int timeoutMs, const TlsOptions& tls, int exchangeMs = 60000) const;
    void configure(ImapSession& session, int timeoutMs, const TlsOptions& tls, int exchangeMs = 60000) const;
};

// The TLS options of this installation (config.ini).
TlsOptions TlsOptionsOf(const AppSettings& settings);
// The deadline of one mail exchange (MAILDEADLINE) in milliseconds.
int MailDeadlineMsOf(const AppSettings& settings);

// The IMAP source folder of a connection: TEXT0 trimmed; empty, "inbox" or "posteingang" (any case) mean
// the inbox, given as the empty text.
QString NamedSourceFolder(const QString& text0);
