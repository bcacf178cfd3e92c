#pragma once

#include "base/Result.h"
#include "engine/CommitGroup.h"
#include "engine/HeaderTexts.h"
#include "engine/Journal.h"
#include "engine/JournalCounter.h"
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

// What a run does with a message on the server: the connection's rule, for the journal row that
// records it as pending until it is done.
struct ServerStep
{
    OldMessageRule rule = OldMessageRule::Keep;
    int rowId = 0;
};

// A message whose step on the server is due: its row reached the target (in this run or an earlier one).
struct DueMessage
{
    const MailMessage* header = nullptr;
    HeaderTexts texts;
    ServerStep step;
    bool importedNow = false;  // fetched and imported by this run, not only left pending by an earlier one
};

// The steps one message goes through in a run, shared by the POP3 and the IMAP run: filter, journal
// check, fetch, journal row, import, count, and what then happens to the message on the server.
//
// Imported rows are committed in groups: the .eml copies of a group are flushed, its rows committed in
// one target transaction, then their journal counts written in one statement, with nothing in between,
// so that a process killed there imports at most that group again. A group is the messages of one
// fetch window (no network wait inside a target transaction), ended earlier after kMaxGroupRows rows,
// kMaxGroupTimeMs or kMaxGroupBytes of values (see CommitGroup for a row the target refuses). A target
// that rereads its columns for every message commits each message alone. Before a step on the server that
// cannot be undone (expunge, QUIT after DELE, the delete half of a move) the run calls makeDurable(), so
// that the rows, journal entries and copies of those messages are on the disk.
class MailboxRunSteps
{
public:
    static constexpr int kMaxGroupRows = 16;
    static constexpr qint64 kMaxGroupTimeMs = 1000;
    static constexpr qint64 kMaxGroupBytes = 8 * 1024 * 1024;

    // The connection's filter is parsed here and the target prepared, once for the whole run; an open
    // targetDatabase is the one the rows are written over.
    MailboxRunSteps(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                    const TargetSettings& target, OdbcConnection targetDatabase);
    // A group still being committed is waited for and logged.
    ~MailboxRunSteps();
    MailboxRunSteps(const MailboxRunSteps&) = delete;
    MailboxRunSteps& operator=(const MailboxRunSteps&) = delete;

    // Whether the field map has a start marker: without one a run does not connect at all.
    bool hasStartMarker() const { return m_importer.fieldMap().HasStartMarker(); }

    // What the journal holds of a message the filter takes; a journal that cannot be read passes the
    // message over, so nothing is imported twice. Only a message it gives as not imported is fetched.
    JournalMatch lookUp(const HeaderTexts& header);
    // The same for a window of messages, with one journal statement per kind of identity.
    std::vector<JournalMatch> lookUpAll(const std::vector<HeaderTexts>& headers);
    static bool wantsBody(const JournalMatch& match) { return match.check == ImportCheck::NotImported; }
    // A window's look-ups are made before its bodies are fetched together: from here on, a message of
    // the window that shares an id with one saved before it, or with one of a group still being
    // committed (the journal counts that group only when its commit ends), is looked up again.
    void startWindow();

    // Takes one message through the steps after its look-up; fetch gets the whole message. A message
    // that is passed over or not imported stays on the server untouched. An imported one (also one
    // that an earlier run imported and left with its step pending) is due for the connection's rule
    // once its group is committed: see takeDue().
    void runMessage(const MailMessage& header, const HeaderTexts& texts, JournalMatch match,
                    const std::function<Result<MailMessage>()>& fetch);
    // Commits the open group and gives the messages whose step is due, in the order they were run. Not
    // all: the group's rows go to the target while the run goes on, and its messages are due with a later
    // call; all: every group is committed first (the end of a batch).
    std::vector<DueMessage> takeDue(bool all);
    // The step an earlier run left pending for this message (its row has both its ids), when the
    // connection's rule still asks for it; a row of a keeping run records none.
    std::optional<ServerStep> pendingStep(const HeaderTexts& header);
    // Before a step on the server that cannot be undone: the committed rows of the target, the journal
    // and the copies are flushed to the disk. False (logged) when that failed: the step must wait.
    bool makeDurable();
    // The step is done on the server: the rows no longer wait for it (or only for remaining).
    void finishSteps(const std::vector<int>& rowIds, PendingStep remaining = PendingStep::None);

    int importedCount() const { return m_imported; }
    // The run ends before its next message: a stop was asked for, or the target stopped answering or
    // could not be opened again.
    bool endsEarly() const;
    QString describe(const HeaderTexts& header) const;

private:
    std::optional<ServerStep> stepOf(const JournalMatch& match) const;
    // False (logged, the connection failed) for a fetched message whose row could not hold what it is.
    bool importable(const MailMessage& full, const HeaderTexts& texts);
    void noteUnavailable(const JournalMatch& match);
    // Saves a fetched message and adds its row to the open group; earlier is what the journal held of it.
    void importMessage(const MailMessage& header, const MailMessage& full, const HeaderTexts& texts,
                       const JournalMatch& earlier);
    // A message an earlier run saved but did not record as imported, whose row the target already holds
    // (its last commit's mark answered as committed, or found by the values that identify a message):
    // recorded now and due for its step, not imported again.
    bool inTargetAlready(HeldMessage& held, const RowParameters& row, const QString& commitMark);
    // Whether the target can be searched for the message's row by its identifying values.
    bool looksUpRows(const HeldMessage& held) const;
    bool foundInTarget(const HeldMessage& held, const RowParameters& row, const QString& commitMark);
    // Commits the open group. overlap: the target's part runs while the run goes on, and
    // finishCommitting() ends it; otherwise every group is committed on return.
    void commitGroup(bool overlap = false);
    // Writes the group's journal rows and syncs its copies (those not written yet); false when the group
    // was dropped.
    bool saveGroup(CommitGroup& group);
    void finishCommitting();
    // Logs and counts the members the target took and logs the refused ones. The rest are put back into
    // the open group once when their link broke (a fresh one is opened for them), else dropped.
    void conclude(CommitGroup group, const CommitGroup::Outcome& outcome);
    // A target past its deadline or refusing to open: the messages still held stay not imported, and the
    // run says so once.
    void endIfTargetLost();
    void dropMessages(size_t count, const QString& why);

    RunContext& m_run;
    const CTAVROLIN_CONNECTS& m_connection;
    const CTAVROLIN_ACCOUNTS& m_account;
    const MessageFilter m_filter;
    // The target stays open between the messages of one run and closes with it.
    TargetImporter m_importer;
    JournalCounter m_counter;  // the journal's count of each commit's rows
    int m_imported = 0;
    bool m_journalUnavailableLogged = false;
    bool m_timeoutLogged = false;
    QSet<QString> m_savedInWindow;  // ids of the messages the window's look-ups may not know as imported
    CommitGroup m_group;
    CommitGroup m_committing;  // the group whose commit runs while the next is collected
    std::vector<DueMessage> m_due;
};

// The header messages of the numbers first..last in order, null where the batch holds none (the server
// refused or left out that header), so that a run can report each missing one by its number.
std::vector<const MailMessage*> HeadersInRange(const MessageBundle& bundle, int first, int last);

// Logs that a batch held no header at all and that the run ends there: a server whose message count
// runs far past its messages would otherwise have every number reported missing. Returns false.
bool EndAfterEmptyBatch(RunContext& run, int first, int last, const QString& lastError);

// Why a header of a batch is missing: the session's last error, or that the server sent none.
QString MissingHeaderError(const QString& lastError);
