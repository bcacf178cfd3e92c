#include "engine/ImapRun.h"

#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "engine/MailErrorText.h"
#include "engine/MailboxRun.h"
#include "engine/MoveFolderCopies.h"
#include "engine/RunContext.h"
#include "mail/ImapSession.h"
#include "store/CTAVROLIN_CONNECTS.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace {

const QString kDeleted = QStringLiteral("Deleted");

class ImapRun : public MailboxRun
{
public:
    ImapRun(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
            const TargetSettings& target, OdbcConnection targetDatabase)
        : MailboxRun(run, connection, account, target, std::move(targetDatabase),
                     {1407, 1412, BatchEnd::Failed, BatchEnd::Failed})
    {
    }

private:
    // A mark or move waits for its batch's command; its position (message number) against the last
    // foreign mark decides the expunge.
    struct Mark
    {
        quint32 uid = 0;
        int rowId = 0;
        QString description;
        int position = 0;
    };
    struct Batch
    {
        std::set<quint32> seen;
        std::vector<Mark> marks;
        std::vector<Mark> moves;
        std::vector<PendingMove> earlierMoves;  // moves an interrupted run may have copied already
    };
    static std::set<quint32> uidsOf(const std::vector<Mark>& marks)
    {
        std::set<quint32> uids;
        for (const Mark& mark : marks)
            uids.insert(mark.uid);
        return uids;
    }

    QString simplifiedError() const override { return SimplifyImapError(m_session.lastErrorText()); }

    // The folder as it is made is the folder moved to: blanks around the name are not part of it.
    QString moveFolder() const { return m_connection.m_OLDFOLDER.trimmed(); }

    std::optional<int> open() override
    {
        const QString named = NamedSourceFolder(m_connection.sourceFolder());
        const bool moving = m_connection.oldMessageRule() == OldMessageRule::Move;
        const MailboxOpenResult opened = opener().openImap(m_session, named, moving ? moveFolder() : QString());
        m_session.setStopFlag(nullptr);  // past the open, a stop waits for the message boundary
        if (opened.folderCreated)
            m_run.log(lang(1409) + ' ' + moveFolder());
        m_createAnswer = opened.createRefusal;  // logged only with a refused move: an existing folder is refused too
        const bool selecting = opened.ok() || opened.failedStep == MailboxOpenStep::Select;
        if (selecting && !named.isEmpty())
            m_run.log(lang(1428) + ' ' + named);
        if (opened.ok())
            return opened.messageCount;
        if (m_run.stopRequested())  // a stop that cut the open is no failure of the connection
            return std::nullopt;
        const int stepSlots[] = {1414, 1410, named.isEmpty() ? 1411 : 1416};  // Connect, Login, Select
        logError(stepSlots[int(*opened.failedStep)], opened.error);
        return std::nullopt;
    }

    Result<MessageBundle> fetchHeaders(int first, int last) override
    {
        Result<MessageBundle> bundle = m_session.fetchSequenceHeaders(first, last - first + 1);
        if (bundle && bundle->messageCount() == 0)
            foreignMarkMayFollow(positionOf(last));
        return bundle;
    }

    // A UID that stands for two messages of the batch is no UID: neither of them is touched.
    void startBatch(const std::vector<const MailMessage*>& headers) override
    {
        for (const MailMessage* header : headers) {
            if (header && m_seenUids.contains(header->uid()))
                m_repeatedUids.insert(header->uid());
            if (header)
                m_seenUids.insert(header->uid());
        }
    }

    void logMissingHeader(int first, size_t index, const QString& why) override
    {
        foreignMarkMayFollow(positionOf(first + int(index)));
        m_run.log(formatText(QStringLiteral("%s %d(%d). E: %s"), {lang(1423), static_cast<int>(index), first, why}));
    }

    // The look-ups of a window of headers and the bodies of the messages to import, fetched together.
    struct Window
    {
        QHash<quint32, JournalMatch> matches;
        FetchedBodies bodies;
        bool lostInFetch = false;

        // Whether the message needs nothing more of a connection lost while its window's bodies came.
        bool answeredBeforeLoss(const MailMessage& header) const
        {
            const auto match = matches.constFind(header.uid());
            return lostInFetch
                   && (match == matches.constEnd() || !MailboxRunSteps::wantsBody(*match) || bodies.arrived(header.uid()));
        }
    };

    void fetchWindow(const std::vector<const MailMessage*>& headers, size_t first, size_t last) override
    {
        m_window = {};
        m_steps.startWindow();
        std::vector<const MailMessage*> looked;
        std::vector<HeaderTexts> texts;
        for (size_t i = first; i < last; ++i) {
            const MailMessage* header = headers[i];
            if (!header || ImapSession::getMailFlag(*header, kDeleted) || m_repeatedUids.contains(header->uid()))
                continue;
            looked.push_back(header);
            texts.push_back(HeaderTexts::of(*header, QString::number(header->uid())));
        }
        const std::vector<JournalMatch> matches = m_steps.lookUpAll(texts);
        std::set<quint32> uids;
        for (size_t k = 0; k < looked.size(); ++k) {
            m_window.matches.insert(looked[k]->uid(), matches[k]);
            if (MailboxRunSteps::wantsBody(matches[k]))
                uids.insert(looked[k]->uid());
        }
        if (!uids.empty()) {
            m_window.bodies = m_session.fetchBodies(uids);
            m_window.lostInFetch = !m_session.isConnected();
        }
    }

    bool runMessage(const MailMessage& header, size_t /*place*/) override
    {
        takeMessage(header);
        return m_session.isConnected() || m_window.answeredBeforeLoss(header);
    }

    void takeMessage(const MailMessage& header)
    {
        const HeaderTexts texts = HeaderTexts::of(header, QString::number(header.uid()));
        if (ImapSession::getMailFlag(header, kDeleted)) {
            // Marked by an earlier run that ended before its expunge, or by another client.
            const std::optional<ServerStep> step =
                m_repeatedUids.contains(header.uid()) ? std::nullopt : m_steps.pendingStep(texts);
            // The mark comes after the copy: what is left of a move is the delete.
            if (step)
                markDeleted(header, texts, step->rowId);
            else
                foreignMarkMayFollow(positionOf(header.sequenceNumber()));
            return;
        }
        if (m_repeatedUids.contains(header.uid())) {
            // Which message the UID stands for cannot be told: a fetch could store the wrong content, an
            // expunge could remove a message never imported.
            m_expungeRefused = true;
            m_run.log(formatText(QStringLiteral("Passed over: the server gave UID %d to more than one message; "
                                                "it stays on the server."),
                                 {qint64(header.uid())})
                      + m_steps.describe(texts));
            return;
        }
        m_steps.runMessage(header, texts, m_window.matches.value(header.uid()),
                           [&] { return m_window.bodies.take(header); });
    }

    // The messages whose rows were committed go to the batch's flag and move commands. Only an imported
    // message gets what a fetch with BODY[] would have left: one that failed keeps its flags.
    void takeDue(bool all) override
    {
        for (const DueMessage& due : m_steps.takeDue(all)) {
            if (due.importedNow)
                m_batch.seen.insert(due.header->uid());
            if (due.step.rule == OldMessageRule::Delete)
                markDeleted(*due.header, due.texts, due.step.rowId);
            else if (due.step.rule == OldMessageRule::Move)
                m_batch.moves.push_back({due.header->uid(), due.step.rowId, m_steps.describe(due.texts),
                                         positionOf(due.header->sequenceNumber())});
            if (due.step.rule == OldMessageRule::Move && !due.importedNow)
                m_batch.earlierMoves.push_back({due.header->uid(), due.header->messageId()});
        }
    }

    // Marks the message deleted, with its batch, for the expunge at the end.
    void markDeleted(const MailMessage& header, const HeaderTexts& texts, int rowId)
    {
        m_batch.marks.push_back({header.uid(), rowId, m_steps.describe(texts), positionOf(header.sequenceNumber())});
    }

    std::optional<int> finishBatch() override
    {
        // A delete mark or a move takes a message off the server, at once or with any later expunge (another
        // client's too): the batch's rows, journal entries and copies go to the disk first. Without that the
        // messages keep only their seen flags, and their steps wait for the next run.
        if ((!m_batch.marks.empty() || !m_batch.moves.empty()) && !m_steps.makeDurable()) {
            m_batch.marks.clear();
            m_batch.moves.clear();
        }
        storeBatchFlags();
        const bool goesOn = moveBatch();  // after the flags, so that a moved message keeps them
        m_batch = {};
        if (!goesOn)
            return std::nullopt;
        m_movedBefore += m_movedInBatch;
        return std::exchange(m_movedInBatch, 0);
    }

    // The expunge cannot be undone: the marked messages' rows, journal entries and copies go to the disk first.
    void finishRun() override
    {
        if (m_expunge && !m_expungeRefused && m_steps.makeDurable() && m_session.expungeAndClose()) {
            m_run.log(lang(1413));
            m_steps.finishSteps(m_markedRows);
        }
    }

    // The expunge came before; a LOGOUT that fails changes nothing the run did.
    void close() override { (void)m_session.disconnect(); }

    // The flags of a batch in one UID STORE, or one for \Seen and one for \Deleted when their messages
    // differ; each marked message then logs its own line.
    void storeBatchFlags()
    {
        const std::set<quint32> marked = uidsOf(m_batch.marks);
        const QString seen = QStringLiteral("Seen");
        bool markedOk = false;
        if (!marked.empty() && m_batch.seen == marked) {
            markedOk = m_session.storeFlags(marked, {seen, kDeleted}, true).ok();
        } else {
            if (!m_batch.seen.empty() && !m_session.storeFlags(m_batch.seen, {seen}, true))
                m_run.log(QStringLiteral("The messages could not be marked as seen: ") + simplifiedError());
            markedOk = !marked.empty() && m_session.storeFlags(marked, {kDeleted}, true).ok();
        }
        if (marked.empty())
            return;
        if (!markedOk) {
            logStepError(QStringLiteral("The message could not be marked as deleted: "));
            return;
        }
        noteMarked(m_batch.marks);
        for (const Mark& mark : m_batch.marks)
            m_run.log(lang(1426) + mark.description);
    }

    // Moved with one command for the batch: UID MOVE where the server offers it; otherwise UID COPY of
    // what the move folder does not hold yet, then the delete mark for the expunge. A move an earlier run
    // left pending may have been cut off inside the server (copied, not yet expunged) or before its answer,
    // so the folder is looked into for its copies first, with MOVE too; where it holds some, the batch
    // goes the way of COPY, which copies only the others. False when the run cannot go on in its folder.
    bool moveBatch()
    {
        if (m_batch.moves.empty())
            return true;
        const std::set<quint32> uids = uidsOf(m_batch.moves);
        std::vector<int> rows;
        for (const Mark& move : m_batch.moves)
            rows.push_back(move.rowId);
        const QString folder = moveFolder();
        Result<std::set<quint32>> copying = uids;
        if (!m_batch.earlierMoves.empty())
            copying = UidsStillToCopy(m_run, m_session, folder, uids, m_batch.earlierMoves);
        if (!copying)
            return false;
        const bool moving = m_session.hasCapability("MOVE") && copying->size() == uids.size();
        if (!(moving ? m_session.move(uids, folder) : copy(*copying, folder))) {
            // Once per run: a folder the server refuses fails every move the same way.
            if (!m_moveRefusalLogged || !m_session.isConnected())
                logMoveRefusal(folder);
            m_moveRefusalLogged = true;
            return true;
        }
        // Copied: only the delete is left, so a later run does not copy them twice.
        m_steps.finishSteps(rows, moving ? PendingStep::None : PendingStep::Delete);
        for (const Mark& move : m_batch.moves)
            m_run.log(lang(1427) + ' ' + folder + move.description);
        if (moving) {
            m_movedInBatch = int(uids.size());
            return true;
        }
        if (!m_session.storeFlags(uids, {kDeleted}, true)) {
            logStepError(QStringLiteral("The message could not be marked as deleted: "));
            return true;
        }
        noteMarked(m_batch.moves);
        return true;
    }

    // Nothing to copy when the folder holds every message already.
    Status copy(const std::set<quint32>& uids, const QString& folder)
    {
        return uids.empty() ? Status::success() : m_session.copy(uids, folder);
    }

    // Marked messages wait for the expunge at the end; it runs when no foreign mark came after them.
    void noteMarked(const std::vector<Mark>& marks)
    {
        int lastPosition = 0;
        for (const Mark& mark : marks) {
            m_markedRows.push_back(mark.rowId);
            lastPosition = std::max(lastPosition, mark.position);
        }
        if (lastPosition > m_lastForeign)
            m_expunge = true;
    }

    // A plain EXPUNGE would also remove another client's marked message, which may come after this
    // point (a message number); UID EXPUNGE removes only this connection's marked messages.
    void foreignMarkMayFollow(int position)
    {
        if (!m_session.hasCapability("UIDPLUS")) {
            m_expunge = false;
            m_lastForeign = std::max(m_lastForeign, position);
        }
    }

    // The server's own words for a step that failed after the import.
    void logStepError(const QString& what, const QString& more = {})
    {
        m_run.markConnectionFailed();
        m_run.log(QStringLiteral("ERROR: ") + what + simplifiedError() + more);
    }

    // A refused COPY or MOVE may not say why, while the refused CREATE of the folder does.
    void logMoveRefusal(const QString& folder)
    {
        const QString create = m_createAnswer.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" The server's answer to the folder's creation: ") + m_createAnswer;
        logStepError(QStringLiteral("Messages could not be moved to the folder ") + folder + QStringLiteral(": "), create);
    }

    ImapSession m_session;
    Window m_window;
    bool m_expunge = false;
    Batch m_batch;
    int m_lastForeign = 0;
    int m_movedInBatch = 0;  // messages a batch's UID MOVE took out of the folder
    int m_movedBefore = 0;   // and the batches before it
    // A message's place in the folder as the run found it, whatever moved out before it.
    int positionOf(int sequenceNumber) const { return sequenceNumber + m_movedBefore; }
    std::vector<int> m_markedRows;  // journal rows of the marked messages, done with the expunge
    QSet<quint32> m_seenUids;
    QSet<quint32> m_repeatedUids;
    bool m_expungeRefused = false;  // for the whole run, whatever was marked later
    bool m_moveRefusalLogged = false;
    QString m_createAnswer;  // the server's answer to the move folder's CREATE when it refused it
};

}  // namespace

void RunImapConnection(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                       const TargetSettings& target, OdbcConnection targetDatabase)
{
    if (!run.stopRequested())
        ImapRun(run, connection, account, target, std::move(targetDatabase)).run();
}
