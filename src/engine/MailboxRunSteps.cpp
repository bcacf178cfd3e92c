#include "engine/MailboxRunSteps.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "db/SqliteFileSync.h"
#include "engine/ImportMessage.h"
#include "engine/Journal.h"
#include "engine/MessageFilter.h"
#include "engine/RunContext.h"
#include "mail/MailMessage.h"
#include "mail/MessageBundle.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/MessageTextHelpers.h"

#include <algorithm>

namespace {

PendingStep pendingOf(OldMessageRule rule)
{
    switch (rule) {
    case OldMessageRule::Delete:
        return PendingStep::Delete;
    case OldMessageRule::Move:
        return PendingStep::Move;
    case OldMessageRule::Keep:
        break;
    }
    return PendingStep::None;
}

}  // namespace

MailboxRunSteps::MailboxRunSteps(RunContext& run, const CTAVROLIN_CONNECTS& connection,
                                 const CTAVROLIN_ACCOUNTS& account, const TargetSettings& target,
                                 OdbcConnection targetDatabase)
    : m_run(run), m_connection(connection), m_account(account),
      m_filter(MessageFilter::fromRecords(account, connection)),
      m_importer(target, run.options().target, std::move(targetDatabase), run.logger()),
      m_counter(run.settings(), pendingOf(connection.oldMessageRule()))
{
}


void MailboxRunSteps::runMessage(const MailMessage& header, const HeaderTexts& texts, JournalMatch match,
                                 const std::function<Result<MailMessage>()>& fetch)
{
    // A message the mailbox holds twice: the first copy's save changes what the journal says once its
    // group is committed.
    if (wantsBody(match) && (m_savedInWindow.contains(texts.msgid) || m_savedInWindow.contains(texts.muid))) {
        commitGroup();  // and the group before it
        match = lookUp(texts);
    }
    if (match.check == ImportCheck::Imported) {
        if (const std::optional<ServerStep> step = stepOf(match))
            m_due.push_back({&header, texts, *step});
        return;
    }
    if (match.check != ImportCheck::NotImported)
        return;
    Result<MailMessage> full = fetch();
    if (!full) {
        m_run.markConnectionFailed();
        m_run.log(QStringLiteral("ERROR: The message could not be fetched: ") + FlattenWhitespace(full.error())
                  + describe(texts));
        return;
    }
    if (importable(*full, texts))
        importMessage(header, *full, texts, match);
}

bool MailboxRunSteps::importable(const MailMessage& full, const HeaderTexts& texts)
{
    QString why;
    if (KeepIdChars(full.messageId()) != texts.msgid) {
        // The server sent another message than the header it was chosen by (a repeated UID or UIDL).
        why = QStringLiteral("Passed over: the server sent a message with another Message-ID than its header; "
                             "it stays on the server.");
    } else if (full.nestsTooDeep()) {
        // Its row would miss what the unread parts hold.
        why = formatText(QStringLiteral("ERROR: The message nests its parts deeper than %d levels, which are not "
                                        "read; it was not imported and stays on the server."),
                         {MailMessage::kMaxNesting});
    } else {
        return true;
    }
    m_run.markConnectionFailed();
    m_run.log(why + describe(texts));
    return false;
}

void MailboxRunSteps::startWindow()
{
    m_savedInWindow.clear();
    for (const CommitGroup* group : {&m_committing, &m_group}) {
        for (const CommitGroup::Member& member : group->members())
            m_savedInWindow << member.message.texts.msgid << member.message.texts.muid;
    }
}

MailboxRunSteps::~MailboxRunSteps()
{
    finishCommitting();
}

std::vector<DueMessage> MailboxRunSteps::takeDue(bool all)
{
    commitGroup(!all);
    return std::exchange(m_due, {});
}

bool MailboxRunSteps::makeDurable()
{
    commitGroup();
    Status synced = SyncSqliteFile(m_importer.sqliteFile());
    if (synced)
        synced = SyncJournal();
    if (!synced) {
        m_run.markConnectionFailed();
        m_run.log(QStringLiteral("ERROR: The imported rows could not be flushed to the disk; the messages stay on "
                                 "the server: ")
                  + FlattenWhitespace(synced.error()));
    }
    return synced.ok();
}

bool MailboxRunSteps::endsEarly() const
{
    return m_run.stopRequested() || m_importer.lost();
}

std::optional<ServerStep> MailboxRunSteps::pendingStep(const HeaderTexts& header)
{
    const JournalMatch match = lookUp(header);
    return match.check == ImportCheck::Imported ? stepOf(match) : std::nullopt;
}

std::optional<ServerStep> MailboxRunSteps::stepOf(const JournalMatch& match) const
{
    const OldMessageRule rule = m_connection.oldMessageRule();
    if (match.pending == PendingStep::None || pendingOf(rule) == PendingStep::None)
        return std::nullopt;
    // A copied message waits only for its delete, which the move rule does as well.
    if (match.pending == PendingStep::Delete && rule != OldMessageRule::Delete)
        return ServerStep{OldMessageRule::Delete, match.rowId};
    return ServerStep{rule, match.rowId};
}

void MailboxRunSteps::finishSteps(const std::vector<int>& rowIds, PendingStep remaining)
{
    // A row left pending only makes a later run try the step again.
    if (const Status done = SetPendingStep(m_run.settings(), rowIds, remaining); !done)
        m_run.log(QStringLiteral("ERROR: ") + FlattenWhitespace(done.error()));
}

JournalMatch MailboxRunSteps::lookUp(const HeaderTexts& header)
{
    if (!m_filter.matches(header.from, header.subject, header.to))
        return {ImportCheck::Imported, 0, PendingStep::None, {}, {}};  // passed over like an imported one
    const JournalMatch match = LookUpMessage(m_connection.m_ID, m_run.settings(), header.muid, header.msgid);
    noteUnavailable(match);
    return match;
}

std::vector<JournalMatch> MailboxRunSteps::lookUpAll(const std::vector<HeaderTexts>& headers)
{
    std::vector<JournalMatch> matches(headers.size(), JournalMatch{ImportCheck::Imported, 0, PendingStep::None, {}, {}});
    std::vector<JournalIdentity> identities;
    std::vector<size_t> places;
    for (size_t i = 0; i < headers.size(); ++i) {
        // A message the filter rejects is passed over like an imported one.
        if (!m_filter.matches(headers[i].from, headers[i].subject, headers[i].to))
            continue;
        identities.push_back(JournalIdentity::of(headers[i].muid, headers[i].msgid));
        places.push_back(i);
    }
    if (identities.empty())
        return matches;
    const std::vector<JournalMatch> found = LookUpMessages(m_connection.m_ID, m_run.settings(), identities);
    for (size_t k = 0; k < found.size() && k < places.size(); ++k) {
        matches[places[k]] = found[k];
        noteUnavailable(found[k]);
    }
    return matches;
}

void MailboxRunSteps::noteUnavailable(const JournalMatch& match)
{
    if (match.check == ImportCheck::JournalUnavailable && !m_journalUnavailableLogged) {
        m_run.log(lang(1453));  // once a run: every message after it is passed over the same way
        m_journalUnavailableLogged = true;
    }
}

QString MailboxRunSteps::describe(const HeaderTexts& header) const
{
    return FormatMessageInfo(header.from, header.subject, m_run.settings());
}

void MailboxRunSteps::importMessage(const MailMessage& header, const MailMessage& full, const HeaderTexts& texts,
                                    const JournalMatch& earlier)
{
    m_savedInWindow << texts.msgid << texts.muid;
    QStringList inFlight;
    for (const CommitGroup::Member& member : m_group.members())
        inFlight << member.message.saved.emlPath;
    Result<SavedMessage> saved = SaveMessageAndLog(m_run.settings(), full, m_connection, m_account, texts.from,
                                                   texts.subject, texts.to, 0, texts.muid, texts.msgid, earlier, inFlight);
    if (!saved) {
        m_run.markConnectionFailed();
        return;
    }
    if (!m_importer.ready())
        finishCommitting();  // opening the target again needs its connection to itself
    Result<RowParameters> row = ImportMessage(m_importer, full, m_run.settings(), saved->emlPath);
    if (!row) {
        m_run.markConnectionFailed();
        if (!row.error().isEmpty())
            m_run.log(row.error());
        endIfTargetLost();
        return;
    }
    HeldMessage held{&header, texts, std::move(saved).value()};
    if (earlier.rowId != 0 && inTargetAlready(held, *row, earlier.commitMark))
        return;
    m_group.add(std::move(held), std::move(row).value());
    // The next message may read other columns: its row cannot wait in a group with this one.
    if (m_importer.target().rereadsColumnsPerMessage())
        commitGroup();
    else if (int(m_group.size()) >= kMaxGroupRows || m_group.ageMs() >= kMaxGroupTimeMs
             || m_group.bytes() >= kMaxGroupBytes)
        commitGroup(true);
}

bool MailboxRunSteps::inTargetAlready(HeldMessage& held, const RowParameters& row, const QString& commitMark)
{
    if (commitMark.isEmpty() && !looksUpRows(held))
        return false;
    finishCommitting();  // the question needs the connection to itself
    if (!m_importer.ready() && !m_importer.makeReady())
        return false;
    if (!foundInTarget(held, row, commitMark))
        return false;  // not there, or the target cannot tell: imported again, never lost
    std::vector<SavedMessage*> saved{&held.saved};
    const PendingStep pending = pendingOf(m_connection.oldMessageRule());
    Status counted = WriteSavedMessages(m_run.settings(), saved);
    if (counted)
        counted = CountImports(m_run.settings(), {held.saved.rowId}, pending);
    if (!counted) {
        dropMessages(1, counted.error());
        return true;
    }
    m_run.log(QStringLiteral("The message's row is in the target already (a run ended before it recorded it); it "
                             "is not imported again.")
              + describe(held.texts));
    m_due.push_back({held.header, held.texts, ServerStep{m_connection.oldMessageRule(), held.saved.rowId}, true});
    return true;
}

bool MailboxRunSteps::looksUpRows(const HeldMessage& held) const
{
    // Only a message with a Message-ID: the journal knows it by that id, so no other message of the
    // connection with this id was counted, and a row with its identifying values is its own.
    return !held.texts.msgid.isEmpty() && m_importer.identifiesMessages();
}

bool MailboxRunSteps::foundInTarget(const HeldMessage& held, const RowParameters& row, const QString& commitMark)
{
    // The mark names the earlier try's last commit: the target's answer settles it.
    const MarkedCommit outcome = commitMark.isEmpty() ? MarkedCommit::Unknown : m_importer.commitOutcome(commitMark, row);
    if (outcome != MarkedCommit::Unknown)
        return outcome == MarkedCommit::Committed;
    if (!looksUpRows(held))
        return false;
    const Result<int> rows = m_importer.countRowsLike(row);
    return rows && rows.value() > 0;
}

void MailboxRunSteps::commitGroup(bool overlap)
{
    // One group in flight at a time; an empty group leaves the one in flight running. A group that will
    // follow the one in flight writes its journal rows and copies while that one is still being committed
    // (waiting for the journal's write lock only while the count around the target's commit holds it).
    if (overlap && m_importer.commitInFlight() && !m_group.empty() && !saveGroup(m_group))
        return;
    if (!overlap || !m_group.empty())
        finishCommitting();
    if (m_group.empty() || !saveGroup(m_group))
        return;
    if (const Status ready = m_importer.makeReady(); !ready) {
        // The group's rows wait for a connection that a failure of the commit before it closed.
        m_run.markConnectionFailed();
        m_run.log(ready.error());
        if (m_importer.lost())
            endIfTargetLost();
        else
            dropMessages(std::exchange(m_group, {}).size(), ready.error());
        return;
    }
    if (overlap) {
        m_committing = std::exchange(m_group, {});
        m_importer.startCommit(m_committing, &m_counter);
        return;
    }
    CommitGroup group = std::exchange(m_group, {});
    const CommitGroup::Outcome outcome = m_importer.commitNow(group, &m_counter);
    conclude(std::move(group), outcome);
    if (!m_group.empty())
        commitGroup();  // the members put back, on a fresh connection
}

bool MailboxRunSteps::saveGroup(CommitGroup& group)
{
    // The journal rows, then the copies they name (synced), are written before the target's rows are
    // committed: a process killed at any point leaves no copy the journal does not know.
    std::vector<SavedMessage*> saved;
    for (CommitGroup::Member& member : group.members()) {
        SavedMessage& message = member.message.saved;
        if (message.entry || (message.copy && !message.copy->placed()))
            saved.push_back(&message);
    }
    if (saved.empty())
        return true;
    if (const Status written = WriteSavedMessages(m_run.settings(), saved); !written) {
        dropMessages(std::exchange(group, {}).size(), written.error());
        return false;
    }
    return true;
}

void MailboxRunSteps::finishCommitting()
{
    if (!m_importer.commitInFlight())
        return;
    const CommitGroup::Outcome outcome = m_importer.finishCommit();
    conclude(std::exchange(m_committing, {}), outcome);
}

void MailboxRunSteps::conclude(CommitGroup group, const CommitGroup::Outcome& outcome)
{
    if (outcome.onlySingleRows)
        m_importer.writeRowsSingly();
    // The rows are in the target now. A journal that cannot count them fails the run (a run that keeps
    // them on the server imports them again next time); the messages are still treated as imported, so
    // deleting or moving them keeps the next run from importing them again.
    if (!outcome.recorded) {
        m_run.markConnectionFailed();
        m_run.log(QStringLiteral("ERROR: ") + FlattenWhitespace(outcome.recorded.error()));
    }
    std::vector<const QString*> refusals(group.size(), nullptr);
    for (const CommitGroup::Outcome::Refusal& refusal : outcome.refused)
        refusals[refusal.member] = &refusal.error;
    std::vector<bool> committed(group.size(), false);
    for (const size_t member : outcome.committed)
        committed[member] = true;
    for (size_t i = 0; i < group.size(); ++i) {
        const HeldMessage& held = group.members()[i].message;
        if (refusals[i]) {
            m_run.markConnectionFailed();
            m_run.log(lang(1420) + describe(held.texts) + QLatin1Char(' ') + FlattenWhitespace(*refusals[i])
                      + QStringLiteral(" SQL: ") + m_importer.insertSql());
        } else if (committed[i]) {
            m_run.log(lang(1422) + describe(held.texts));
            ++m_imported;
            m_run.countImported();
            m_due.push_back({held.header, held.texts, ServerStep{m_connection.oldMessageRule(), held.saved.rowId}, true});
        }
    }
    std::vector<CommitGroup::Member> again;
    for (const size_t member : group.remaining(outcome)) {
        CommitGroup::Member& left = group.members()[member];
        if (outcome.rest.kind() == ErrorKind::ConnectionLost && !left.writtenAgain) {
            again.push_back(std::move(left));
        } else {
            m_run.markConnectionFailed();
            m_run.log(lang(1420) + describe(left.message.texts) + QLatin1Char(' ')
                      + FlattenWhitespace(outcome.rest.error()));
        }
    }
    // A target that cannot be opened again says so in one line, and the members stay not imported.
    m_group.putBack(std::move(again));
    endIfTargetLost();
}

void MailboxRunSteps::endIfTargetLost()
{
    if (!m_importer.lost())
        return;
    if (!m_importer.timedOut()) {
        // The refused open said why in its line; the messages held stay on the server for the next run.
        m_run.markConnectionFailed();
        m_group = {};
        return;
    }
    m_run.markConnectionFailed();
    const CommitGroup dropped = std::exchange(m_group, {});
    for (const CommitGroup::Member& member : dropped.members())
        m_run.log(lang(1420) + describe(member.message.texts) + QStringLiteral(" the target database did not answer"));
    if (!m_timeoutLogged)
        m_run.log(QStringLiteral("ERROR: The target database did not answer within its deadline; the run goes on "
                                 "with the next connection."));
    m_timeoutLogged = true;
}

void MailboxRunSteps::dropMessages(size_t count, const QString& why)
{
    m_run.markConnectionFailed();
    if (count > 0)
        m_run.log(formatText(QStringLiteral("ERROR: %d messages were not imported: %s"),
                             {int(count), FlattenWhitespace(why)}));
}

std::vector<const MailMessage*> HeadersInRange(const MessageBundle& bundle, int first, int last)
{
    std::vector<const MailMessage*> headers(static_cast<size_t>(std::max(0, last - first + 1)), nullptr);
    for (int i = 0; i < bundle.messageCount(); ++i) {
        const MailMessage& header = bundle.at(i);
        const int number = header.sequenceNumber();
        if (number >= first && number <= last)
            headers[static_cast<size_t>(number - first)] = &header;
    }
    return headers;
}

bool EndAfterEmptyBatch(RunContext& run, int first, int last, const QString& lastError)
{
    run.markConnectionFailed();
    run.log(formatText(QStringLiteral("The server sent no header for messages %d-%d; the run of this connection ends. %s"),
                       {first, last, MissingHeaderError(lastError)}));
    return false;
}

QString MissingHeaderError(const QString& lastError)
{
    return lastError.isEmpty() ? lang(1454) : lastError;
}
