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

HeaderTexts HeaderTexts::of(const MailMessage& header, const QString& serverId)
{
    return {header.from(), header.subject(), header.firstTo(), KeepIdChars(serverId), KeepIdChars(header.messageId())};
}

MailboxRunSteps::MailboxRunSteps(RunContext& run, const CTAVROLIN_CONNECTS& connection,
                                 const CTAVROLIN_ACCOUNTS& account, const TargetSettings& target,
                                 OdbcConnection targetDatabase)
    : m_run(run), m_connection(connection), m_account(account),
      m_filter(MessageFilter::fromRecords(account, connection)),
      m_importer(target, TargetConnectOptions(run.settings()), std::move(targetDatabase))
{
}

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
        importMessage(header, std::move(full).value(), texts, match);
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
    for (const std::vector<HeldMessage>* group : {&m_committing, &m_group}) {
        for (const HeldMessage& held : *group)
            m_savedInWindow << held.texts.msgid << held.texts.muid;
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
        return {ImportCheck::Imported, 0, PendingStep::None, {}};  // passed over like an imported one
    const JournalMatch match = LookUpMessage(m_connection.m_ID, m_run.settings(), header.muid, header.msgid);
    noteUnavailable(match);
    return match;
}

std::vector<JournalMatch> MailboxRunSteps::lookUpAll(const std::vector<HeaderTexts>& headers)
{
    std::vector<JournalMatch> matches(headers.size(), JournalMatch{ImportCheck::Imported, 0, PendingStep::None, {}});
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

void MailboxRunSteps::importMessage(const MailMessage& header, MailMessage full, const HeaderTexts& texts,
                                    const JournalMatch& earlier)
{
    m_savedInWindow << texts.msgid << texts.muid;
    QStringList inFlight;
    for (const HeldMessage& held : m_group)
        inFlight << held.saved.emlPath;
    Result<SavedMessage> saved = SaveMessageAndLog(m_run.settings(), full, m_connection, m_account, texts.from,
                                                   texts.subject, texts.to, 0, texts.muid, texts.msgid, earlier, inFlight);
    if (!saved) {
        m_run.markConnectionFailed();
        return;
    }
    if (!ImportMessage(m_importer, full, m_run.settings(), saved->emlPath)) {
        m_run.markConnectionFailed();
        // Only a failure that closed the target took the held rows with it; otherwise they stay held.
        const bool rowsLost = m_importer.heldRows() != int(m_group.size());
        if (rowsLost && !m_importer.lost())
            rewriteGroup(false);
        endIfTargetLost();
        return;
    }
    if (m_group.empty())
        m_groupAge.start();
    m_group.push_back({&header, texts, std::move(saved).value(), std::move(full)});
    if (int(m_group.size()) >= kMaxGroupRows || m_groupAge.elapsed() >= kMaxGroupTimeMs
        || m_importer.heldBytes() >= kMaxGroupBytes)
        commitGroup(true);
}

void MailboxRunSteps::rewriteGroup(bool refusedTogether)
{
    std::vector<HeldMessage> group = std::exchange(m_group, {});
    bool allWritten = true;
    for (auto held = group.begin(); held != group.end(); ++held) {
        const bool imported = !m_importer.lost()
                              && ImportMessage(m_importer, held->full, m_run.settings(), held->saved.emlPath);
        if (m_importer.lost()) {
            // Not held any more: left for the caller's end of the run, and for the next run.
            std::move(held, group.end(), std::back_inserter(m_group));
            return;
        }
        if (!imported) {
            m_run.markConnectionFailed();
            allWritten = false;
            continue;
        }
        m_group.push_back(std::move(*held));
        allWritten = commitGroup() && allWritten;
    }
    // Rows it takes one by one but not together: the target does not know INSERTs of several rows.
    if (refusedTogether && allWritten)
        m_importer.writeRowsSingly();
}

bool MailboxRunSteps::commitGroup(bool overlap)
{
    // One group in flight at a time; an empty group leaves the one in flight running. A group that will
    // follow the one in flight saves its journal rows and copies while that one is still being committed,
    // so that the target's thread does not wait for them.
    const bool saveFirst = overlap && m_importer.commitInFlight() && !m_importer.target().rereadsColumnsPerMessage();
    if (saveFirst && !m_group.empty() && !saveGroup())
        return false;
    if (!overlap || !m_group.empty())
        finishCommitting();
    if (m_group.empty())
        return true;
    if (!saveGroup())
        return false;
    std::vector<int> rows;
    for (const HeldMessage& held : m_group)
        rows.push_back(held.saved.rowId);
    // Nothing between the target's commit and the journal's count: a process killed there imports the
    // group again on the next run.
    AppSettings& settings = m_run.settings();
    const PendingStep pending = pendingOf(m_connection.oldMessageRule());
    auto count = [&settings, rows, pending] { return CountImports(settings, rows, pending); };
    if (overlap && !m_importer.target().rereadsColumnsPerMessage()) {
        m_importer.startCommit(count);
        m_committing = std::exchange(m_group, {});
        return true;
    }
    TargetImporter::Committed done;
    done.committed = m_importer.commitRows();
    done.refused = m_importer.rowsRefused();
    if (done.committed)
        done.afterCommit = count();
    return concludeGroup(done);
}

bool MailboxRunSteps::saveGroup()
{
    // The journal rows, then the copies they name (synced), are written before the target's rows are
    // committed: a process killed at any point leaves no copy the journal does not know.
    std::vector<SavedMessage*> saved;
    for (HeldMessage& held : m_group) {
        if (held.saved.entry || (held.saved.copy && !held.saved.copy->placed()))
            saved.push_back(&held.saved);
    }
    if (saved.empty())
        return true;
    if (const Status written = WriteSavedMessages(m_run.settings(), saved); !written) {
        m_importer.discardRows();
        dropGroup(written.error());
        return false;
    }
    return true;
}

void MailboxRunSteps::finishCommitting()
{
    if (!m_importer.commitInFlight())
        return;
    const TargetImporter::Committed done = m_importer.finishCommit();
    // The group that was collected meanwhile waits, with its rows, until the committed one is concluded.
    std::vector<HeldMessage> collecting = std::exchange(m_group, std::exchange(m_committing, {}));
    std::vector<RowParameters> collectingRows = m_importer.setRowsAside();
    concludeGroup(done);
    m_group = std::move(collecting);
    if (m_importer.ready()) {
        m_importer.restoreRows(std::move(collectingRows));
        return;
    }
    // The failure closed the target, which the rows held meanwhile were collected for: they are written again.
    if (!m_importer.lost() && !m_group.empty())
        rewriteGroup(false);
    endIfTargetLost();
}

bool MailboxRunSteps::concludeGroup(const TargetImporter::Committed& done)
{
    if (!done.committed && done.refused && !m_importer.lost() && m_group.size() > 1) {
        m_run.markConnectionFailed();
        rewriteGroup(true);  // which row was refused is not known: each is written alone
        endIfTargetLost();
        return false;
    }
    if (!done.committed) {
        if (done.refused && m_group.size() == 1) {
            m_run.markConnectionFailed();
            m_group.clear();  // its row's line is written
        } else {
            dropGroup(lang(1420) + QLatin1Char(' ') + FlattenWhitespace(done.committed.error()));
        }
        endIfTargetLost();
        return false;
    }
    // The rows are in the target now. A journal that cannot count them fails the run (a run that keeps
    // them on the server imports them again next time); the messages are still treated as imported, so
    // deleting or moving them keeps the next run from importing them again.
    if (!done.afterCommit) {
        m_run.markConnectionFailed();
        m_run.log(QStringLiteral("ERROR: ") + FlattenWhitespace(done.afterCommit.error()));
    }
    for (const HeldMessage& held : m_group) {
        m_run.log(lang(1422) + describe(held.texts));
        ++m_imported;
        m_run.countImported();
        m_due.push_back({held.header, held.texts, ServerStep{m_connection.oldMessageRule(), held.saved.rowId}, true});
    }
    m_group.clear();
    return true;
}

void MailboxRunSteps::endIfTargetLost()
{
    if (!m_importer.lost())
        return;
    if (!m_importer.timedOut()) {
        // The refused open said why in its line; the messages held stay on the server for the next run.
        m_run.markConnectionFailed();
        m_group.clear();
        return;
    }
    dropGroup(QStringLiteral("the target database did not answer"));
    if (!m_timeoutLogged)
        m_run.log(QStringLiteral("ERROR: The target database did not answer within its deadline; the run goes on "
                                 "with the next connection."));
    m_timeoutLogged = true;
}

void MailboxRunSteps::dropGroup(const QString& why)
{
    m_run.markConnectionFailed();
    if (!m_group.empty())
        m_run.log(formatText(QStringLiteral("ERROR: %d messages were not imported: %s"),
                             {int(m_group.size()), FlattenWhitespace(why)}));
    m_group.clear();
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
