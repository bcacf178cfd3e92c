#pragma once

#include "mail/TlsOptions.h"

#include <QString>

class AppSettings;
class CTAVROLIN_ACCOUNTS;
class ImapSession;
class Pop3Session;

// ServerType of an account.
enum class ServerType { ImapPlain = 0, ImapSsl = 1, ImapStartTls = 2, Pop3Plain = 3, Pop3Ssl = 4 };

// What a mailbox run needs from an account row, with the credentials decrypted.
struct MailAccount
{
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
    int serverType = 0;
    int batchSize = 1;  // MAXMSG, at least 1
    QString email;

    static MailAccount fromRecord(const CTAVROLIN_ACCOUNTS& account);

    bool isImap() const { return serverType >= 0 && serverType <= 2; }
    bool isPop3() const { return serverType == 3 || serverType == 4; }
    // The "ID" command goes to servers whose name asks for it right after connecting.
    bool wantsIdCommand() const { return host.contains(QLatin1String("yahoo")); }

    void configure(Pop3Session& session, int timeoutMs, const TlsOptions& tls) const;
    void configure(ImapSession& session, int timeoutMs, const TlsOptions& tls) const;
};

// The TLS options of this installation (config.ini).
TlsOptions TlsOptionsOf(const AppSettings& settings);

// The IMAP source folder of a connection: TEXT0 trimmed; empty, "inbox" or "posteingang" (any case) mean
// the inbox, given as the empty text.
QString NamedSourceFolder(const QString& text0);
