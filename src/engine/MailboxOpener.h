#pragma once

#include "engine/MailAccount.h"
#include "mail/TlsOptions.h"

#include <QString>

#include <functional>
#include <optional>

class ImapSession;
class Pop3Session;
class StopFlag;

// The step of opening a mailbox that failed. Select: the source folder (IMAP), the message count and
// list (POP3: STAT, UIDL).
enum class MailboxOpenStep { Connect, Login, Select };

// What a session takes besides the account; its caller reads them from the settings.
struct MailboxOpenOptions
{
    TlsOptions tls;
    int timeoutMs = 30000;    // connect and read
    int exchangeMs = 60000;   // one exchange, see MailSocket::setTimeouts
    const StopFlag* stop = nullptr;  // ends every wait once raised (a dialog's Cancel)
    std::function<void(MailboxOpenStep)> onStep = {};  // told as each step begins
};

// What opening a mailbox came to: its message count, or the failed step with the session's error text
// reduced for the log and message boxes (the session is then closed).
struct MailboxOpenResult
{
    std::optional<MailboxOpenStep> failedStep;
    QString error;
    int messageCount = 0;
    // IMAP: whether the folder asked for was made, or the server's words when it refused to make it.
    bool folderCreated = false;
    QString createRefusal;

    bool ok() const { return !failedStep; }
};

// Opens a session on an account's mailbox: connects (with TLS as the account says), sends the ID
// command where the server's name asks for it (IMAP), logs in and selects the folder or reads the count.
// The caller owns the session and logs each step's failure in its own words.
class MailboxOpener
{
public:
    MailboxOpener(MailAccount account, const MailboxOpenOptions& options);

    // folder: the source folder, empty for the inbox. folderToCreate, when given, is made after the
    // login and before the select, whatever the select then does.
    MailboxOpenResult openImap(ImapSession& session, const QString& folder, const QString& folderToCreate = {}) const;
    MailboxOpenResult openPop3(Pop3Session& session) const;

private:
    void begin(MailboxOpenStep step) const;

    MailAccount m_account;
    MailboxOpenOptions m_options;
};
