#pragma once

#include "base/Result.h"
#include "engine/Journal.h"
#include "engine/MessageFilter.h"
#include "engine/TargetImporter.h"
#include "mail/MailMessage.h"
#include "store/OldMessageRule.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class RunContext;
class CTAVROLIN_ACCOUNTS;
class CTAVROLIN_CONNECTS;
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

// What a run does with a message on the server: the connection's rule, for the journal row that
// records it as pending until it is done.
struct ServerStep
{
    OldMessageRule rule = OldMessageRule::Keep;
    int rowId = 0;
};

// The steps one message goes through in a run, shared by the POP3 and the IMAP run: filter, journal
// check, fetch, journal row, import, count, and what then happens to the message on the server.
class MailboxRunSteps
{
public:
    // The connection's filter is parsed here and the target prepared, once for the whole run.
    MailboxRunSteps(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                    const TargetSettings& target);

    // Whether the field map has a start marker: without one a run does not connect at all.
    bool hasStartMarker() const { return m_importer.fieldMap().HasStartMarker(); }

    // What the journal holds of a message the filter takes; a journal that cannot be read passes the
    // message over, so nothing is imported twice. Only a message it gives as not imported is fetched.
    JournalMatch lookUp(const HeaderTexts& header);
    static bool wantsBody(const JournalMatch& match) { return match.check == ImportCheck::NotImported; }
    // A window's look-ups are made before its bodies are fetched together: from here on, a message of
    // the window that shares an id with one saved before it is looked up again.
    void startWindow() { m_savedInWindow.clear(); }

    // Takes one message through the steps after its look-up; fetch gets the whole message. Empty when
    // the message was passed over or not imported, which leaves it on the server untouched; otherwise
    // the connection's rule for an imported message (the row reached the target, so deleting or moving
    // it is safe), also for one that an earlier run imported and left with its step pending.
    std::optional<ServerStep> runMessage(const HeaderTexts& header, JournalMatch match,
                                         const std::function<Result<MailMessage>()>& fetch);
    // The step an earlier run left pending for this message (its row has both its ids), when the
    // connection's rule still asks for it; a row of a keeping run records none.
    std::optional<ServerStep> pendingStep(const HeaderTexts& header);
    // The step is done on the server: the rows no longer wait for it (or only for remaining).
    void finishSteps(const std::vector<int>& rowIds, PendingStep remaining = PendingStep::None);

    int importedCount() const { return m_imported; }
    // The run ends before its next message: a stop was asked for, or the target stopped answering.
    bool endsEarly() const;
    QString describe(const HeaderTexts& header) const;

private:
    std::optional<ServerStep> stepOf(const JournalMatch& match) const;
    // Saves, imports, logs and counts a fetched message; earlier is what the journal held of it. Its
    // journal row when the row reached the target, else 0.
    int importMessage(const MailMessage& full, const HeaderTexts& header, const JournalMatch& earlier);

    RunContext& m_run;
    const CTAVROLIN_CONNECTS& m_connection;
    const CTAVROLIN_ACCOUNTS& m_account;
    const MessageFilter m_filter;
    // The target stays open between the messages of one run and closes with it.
    TargetImporter m_importer;
    int m_imported = 0;
    bool m_journalUnavailableLogged = false;
    QSet<QString> m_savedInWindow;  // ids of the messages saved since the window's look-ups
};

// The header messages of the numbers first..last in order, null where the batch holds none (the server
// refused or left out that header), so that a run can report each missing one by its number.
std::vector<const MailMessage*> HeadersInRange(const MessageBundle& bundle, int first, int last);

// Logs that a batch held no header at all and that the run ends there: a server whose message count
// runs far past its messages would otherwise have every number reported missing. Returns false.
bool EndAfterEmptyBatch(RunContext& run, int first, int last, const QString& lastError);

// Why a header of a batch is missing: the session's last error, or that the server sent none.
QString MissingHeaderError(const QString& lastError);
