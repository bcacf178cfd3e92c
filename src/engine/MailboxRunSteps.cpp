#include "engine/MailboxRunSteps.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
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
                                 const CTAVROLIN_ACCOUNTS& account, const TargetSettings& target)
    : m_run(run), m_connection(connection), m_account(account),
      m_filter(MessageFilter::fromRecords(account, connection)), m_importer(target, TargetConnectOptions(run.settings()))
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

std::optional<ServerStep> MailboxRunSteps::runMessage(const HeaderTexts& header, JournalMatch match,
                                                      const std::function<Result<MailMessage>()>& fetch)
{
    // A message the mailbox holds twice: the first copy's save changed what the journal says.
    if (wantsBody(match) && (m_savedInWindow.contains(header.msgid) || m_savedInWindow.contains(header.muid)))
        match = lookUp(header);
    if (match.check == ImportCheck::Imported)
        return stepOf(match);
    if (match.check != ImportCheck::NotImported)
        return std::nullopt;
    const Result<MailMessage> full = fetch();
    if (!full)
        m_run.log(QStringLiteral("ERROR: The message could not be fetched: ") + FlattenWhitespace(full.error())
                  + describe(header));
    if (full && KeepIdChars(full->messageId()) != header.msgid) {
        // The server sent another message than the header it was chosen by (a repeated UID or UIDL).
        m_run.markConnectionFailed();
        m_run.log(QStringLiteral("Passed over: the server sent a message with another Message-ID than its header; "
                                 "it stays on the server.")
                  + describe(header));
        return std::nullopt;
    }
    const int rowId = full ? importMessage(full.value(), header, match) : 0;
    if (rowId == 0) {
        m_run.markConnectionFailed();
        if (m_importer.timedOut())
            m_run.log(QStringLiteral("ERROR: The target database did not answer within its deadline; the run goes on "
                                     "with the next connection."));
        return std::nullopt;
    }
    return ServerStep{m_connection.oldMessageRule(), rowId};
}

bool MailboxRunSteps::endsEarly() const
{
    return m_run.stopRequested() || m_importer.timedOut();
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
    if (match.check == ImportCheck::JournalUnavailable && !m_journalUnavailableLogged) {
        m_run.log(lang(1453));  // once a run: every message after it is passed over the same way
        m_journalUnavailableLogged = true;
    }
    return match;
}

QString MailboxRunSteps::describe(const HeaderTexts& header) const
{
    return FormatMessageInfo(header.from, header.subject, m_run.settings());
}

int MailboxRunSteps::importMessage(const MailMessage& full, const HeaderTexts& header, const JournalMatch& earlier)
{
    m_savedInWindow << header.msgid << header.muid;
    const Result<SavedMessage> saved = SaveMessageAndLog(m_run.settings(), full, m_connection, m_account, header.from,
                                                         header.subject, header.to, 0, header.muid, header.msgid,
                                                         earlier);
    if (!saved)
        return 0;
    // Nothing between the target's commit and the journal's count: a process killed there imports the
    // message again on the next run.
    Status counted = Status::success();
    const PendingStep pending = pendingOf(m_connection.oldMessageRule());
    const int rowId = saved->rowId;
    if (!ImportMessage(m_importer, full, m_run.settings(), saved->emlPath,
                       [&] { counted = AddMessageRecord(m_run.settings(), rowId, pending); }))
        return 0;
    m_run.log(lang(1422) + describe(header));
    // The row is in the target now. A journal that cannot count it is logged; the message is still
    // treated as imported, so deleting or moving it keeps the next run from importing it again.
    if (!counted)
        m_run.log(QStringLiteral("ERROR: ") + FlattenWhitespace(counted.error()));
    ++m_imported;
    m_run.countImported();
    return rowId;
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
