#pragma once

#include "db/OdbcConnection.h"
#include "engine/MessageFilter.h"

#include <QString>

#include <vector>

class RunContext;
class CTAVROLIN_ACCOUNTS;
class CTAVROLIN_CONNECTS;
class MailMessage;
class MessageBundle;

// The header texts a mailbox run works with for one message.
struct HeaderTexts
{
    QString from;
    QString subject;
    QString to;
    QString muid;   // the server's id, reduced to id characters
    QString msgid;  // the Message-ID, reduced to id characters

    static HeaderTexts of(const MailMessage& header, const QString& serverId);
};

// The steps one message goes through in a run, shared by the POP3 and the IMAP run.
class MailboxRunSteps
{
public:
    // The connection's filter is parsed here, once for the whole run.
    MailboxRunSteps(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account);

    // Whether the filter takes the message and the journal says it is new. A journal that cannot be
    // read passes the message over, so nothing is imported twice.
    bool wantsMessage(const HeaderTexts& header) const;

    // Saves, imports, logs and counts a fetched message. True when the row reached the target: only then
    // may the message be deleted or moved on the server.
    bool importMessage(const MailMessage& full, const HeaderTexts& header);

    int importedCount() const { return m_imported; }
    QString describe(const HeaderTexts& header) const;

private:
    RunContext& m_run;
    const CTAVROLIN_CONNECTS& m_connection;
    const CTAVROLIN_ACCOUNTS& m_account;
    const MessageFilter m_filter;
    // The target stays open between the messages of one run and closes with it.
    OdbcConnection m_target;
    int m_imported = 0;
};

// Whether the connection's field map has a field with a start marker: without one a run does not
// connect at all.
bool HasStartMarker(const CTAVROLIN_CONNECTS& connection);

// The header messages of the numbers first..last in order, null where the batch holds none (the server
// refused or left out that header), so that a run can report each missing one by its number.
std::vector<const MailMessage*> HeadersInRange(const MessageBundle& bundle, int first, int last);

// Why a header of a batch is missing: the session's last error, or that the server sent none.
QString MissingHeaderError(const QString& lastError);
