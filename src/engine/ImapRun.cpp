#include "engine/ImapRun.h"

#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "engine/MailAccount.h"
#include "engine/MailErrorText.h"
#include "engine/MailboxRunSteps.h"
#include "engine/RunContext.h"
#include "engine/TargetSettings.h"
#include "mail/ImapSession.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr int kRunTimeoutMs = 30000;
// Bodies fetched with one command: memory holds at most this many messages, whatever the batch size.
constexpr size_t kBodyWindow = 16;
const QString kDeleted = QStringLiteral("Deleted");

class ImapRun
{
public:
    ImapRun(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
            const TargetSettings& target, OdbcConnection targetDatabase)
        : m_run(run), m_connection(connection), m_account(MailAccount::fromRecord(account)),
          m_steps(run, connection, account, target, std::move(targetDatabase))
    {
        m_account.configure(m_session, kRunTimeoutMs, run.options().tls, run.options().mailDeadlineMs);
    }

    bool hasStartMarker() const { return m_steps.hasStartMarker(); }

    void run()
    {
        if (!m_session.connect(m_account.host)) {
            logError(1414);
            return;
        }
        if (m_account.wantsIdCommand())
            m_session.sendRawCommand(QStringLiteral("ID (\"GUID\" \"1\")"));
        if (!m_session.login(m_account.user, m_account.password)) {
            logError(1410);
            m_session.disconnect();
            return;
        }
        createMoveFolder();
        if (!selectSourceFolder()) {
            m_session.disconnect();
            return;
        }
        const int n = m_session.messageCount();
        m_run.log(formatText(QStringLiteral("%d %s %s"), {n, lang(1406), m_account.email}));
        if (n == 0) {
            m_session.disconnect();
            return;
        }
        // 64-bit steps: the largest batch size must not wrap the sequence number around.
        qint64 last = n;
        for (qint64 start = 1; start <= last && !m_steps.endsEarly();) {
            const qint64 end = std::min<qint64>(start + m_account.batchSize - 1, last);
            const BatchEnd ended = runBatch(int(start), int(end));
            if (ended == BatchEnd::Failed) {
                m_session.disconnect();
                return;
            }
            if (ended == BatchEnd::RunEnds)
                break;
            // Moved messages left the folder at once: the later ones moved up by as many numbers.
            start = end + 1 - m_movedInBatch;
            last -= m_movedInBatch;
            m_movedBefore += m_movedInBatch;
            m_movedInBatch = 0;
        }
        // The expunge cannot be undone: the marked messages' rows, journal entries and copies go to the disk first.
        if (m_expunge && !m_expungeRefused && m_steps.makeDurable() && m_session.expungeAndClose()) {
            m_run.log(lang(1413));
            m_steps.finishSteps(m_markedRows);
        }
        m_run.log(formatText(QStringLiteral("%d %s"), {m_steps.importedCount(), lang(1431)}));
        m_session.disconnect();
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
    };
    static std::set<quint32> uidsOf(const std::vector<Mark>& marks)
    {
        std::set<quint32> uids;
        for (const Mark& mark : marks)
            uids.insert(mark.uid);
        return uids;
    }

    QString simplifiedError() const { return SimplifyImapError(m_session.lastErrorText()); }
    // Every caller reports a failure of the connection.
    void logError(int slot)
    {
        m_run.markConnectionFailed();
        m_run.log(lang(slot) + ' ' + simplifiedError());
    }

    // The folder as it is made is the folder moved to: blanks around the name are not part of it.
    QString moveFolder() const { return m_connection.m_OLDFOLDER.trimmed(); }

    void createMoveFolder()
    {
        if (m_connection.oldMessageRule() != OldMessageRule::Move)
            return;
        const QString folder = moveFolder();
        if (folder.isEmpty())
            return;
        if (m_session.createMailbox(folder))
            m_run.log(lang(1409) + ' ' + folder);
        else
            m_createAnswer = simplifiedError();  // logged only with a refused move: an existing folder is refused too
    }

    bool selectSourceFolder()
    {
        const QString named = NamedSourceFolder(m_connection.sourceFolder());
        if (!named.isEmpty()) {
            m_run.log(lang(1428) + ' ' + named);
            if (!m_session.selectMailbox(named)) {
                logError(1416);
                return false;
            }
            return true;
        }
        if (!m_session.selectMailbox(QStringLiteral("Inbox"))) {
            logError(1411);
            return false;
        }
        return true;
    }

    // Failed: the batch could not be had, the run ends without the count line. RunEnds: the batch held
    // no header at all.
    enum class BatchEnd { Next, RunEnds, Failed };
    BatchEnd runBatch(int start, int end)
    {
        m_run.log(formatText(QStringLiteral("%s %d-%d"), {lang(1407), start, end}));
        m_batch = {};
        const Result<MessageBundle> bundle = m_session.fetchSequenceHeaders(start, end - start + 1);
        if (!bundle) {
            logError(1412);
            return BatchEnd::Failed;
        }
        if (bundle->messageCount() == 0) {
            foreignMarkMayFollow(positionOf(end));
            EndAfterEmptyBatch(m_run, start, end, simplifiedError());
            return BatchEnd::RunEnds;
        }
        const QString headerError = MissingHeaderError(simplifiedError());
        const std::vector<const MailMessage*> headers = HeadersInRange(*bundle, start, end);
        // A UID that stands for two messages of the batch is no UID: neither of them is touched.
        for (const MailMessage* header : headers) {
            if (header && m_seenUids.contains(header->uid()))
                m_repeatedUids.insert(header->uid());
            if (header)
                m_seenUids.insert(header->uid());
        }
        for (size_t first = 0; first < headers.size() && !m_steps.endsEarly(); first += kBodyWindow) {
            const size_t last = std::min(headers.size(), first + kBodyWindow);
            Window window = fetchWindow(headers, first, last);
            bool lost = false;
            for (size_t i = first; i < last && !m_steps.endsEarly() && !lost; ++i) {
                if (!headers[i]) {
                    foreignMarkMayFollow(positionOf(start + int(i)));
                    m_run.log(formatText(QStringLiteral("%s %d(%d). E: %s"),
                                         {lang(1423), static_cast<int>(i), start, headerError}));
                    continue;
                }
                runMessage(*headers[i], window);
                lost = !m_session.isConnected() && !window.answeredBeforeLoss(*headers[i]);
            }
            // The window's rows are committed from here on while the next window is fetched; with the
            // connection gone their steps wait for the next run.
            takeDue(lost);
            if (lost) {
                // The step that lost the connection has logged the server's words.
                m_run.log(QStringLiteral("The connection to the server ended; the run of this connection ends."));
                return BatchEnd::Failed;
            }
        }
        takeDue(true);  // the batch's steps need all of its rows committed
        finishBatch();
        return BatchEnd::Next;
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

    Window fetchWindow(const std::vector<const MailMessage*>& headers, size_t first, size_t last)
    {
        Window window;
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
            window.matches.insert(looked[k]->uid(), matches[k]);
            if (MailboxRunSteps::wantsBody(matches[k]))
                uids.insert(looked[k]->uid());
        }
        if (!uids.empty()) {
            window.bodies = m_session.fetchBodies(uids);
            window.lostInFetch = !m_session.isConnected();
        }
        return window;
    }

    void runMessage(const MailMessage& header, Window& window)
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
        m_steps.runMessage(header, texts, window.matches.value(header.uid()),
                           [&] { return window.bodies.take(header); });
    }

    // The messages whose rows were committed go to the batch's flag and move commands. Only an imported
    // message gets what a fetch with BODY[] would have left: one that failed keeps its flags.
    void takeDue(bool all)
    {
        for (const DueMessage& due : m_steps.takeDue(all)) {
            if (due.importedNow)
                m_batch.seen.insert(due.header->uid());
            if (due.step.rule == OldMessageRule::Delete)
                markDeleted(*due.header, due.texts, due.step.rowId);
            else if (due.step.rule == OldMessageRule::Move)
                m_batch.moves.push_back({due.header->uid(), due.step.rowId, m_steps.describe(due.texts),
                                         positionOf(due.header->sequenceNumber())});
        }
    }

    // Marks the message deleted, with its batch, for the expunge at the end.
    void markDeleted(const MailMessage& header, const HeaderTexts& texts, int rowId)
    {
        m_batch.marks.push_back({header.uid(), rowId, m_steps.describe(texts), positionOf(header.sequenceNumber())});
    }

    void finishBatch()
    {
        // A delete mark or a move takes a message off the server, at once or with any later expunge (another
        // client's too): the batch's rows, journal entries and copies go to the disk first. Without that the
        // messages keep only their seen flags, and their steps wait for the next run.
        if ((!m_batch.marks.empty() || !m_batch.moves.empty()) && !m_steps.makeDurable()) {
            m_batch.marks.clear();
            m_batch.moves.clear();
        }
        storeBatchFlags();
        moveBatch();  // after the flags, so that a moved message keeps them
        m_batch = {};
    }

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

    // Moved with one command for the batch: UID MOVE where the server offers it, which leaves nothing
    // for a later run to copy twice; otherwise UID COPY, then the delete mark for the expunge.
    void moveBatch()
    {
        if (m_batch.moves.empty())
            return;
        const std::set<quint32> uids = uidsOf(m_batch.moves);
        std::vector<int> rows;
        for (const Mark& move : m_batch.moves)
            rows.push_back(move.rowId);
        const QString folder = moveFolder();
        const bool moving = m_session.hasCapability("MOVE");
        if (!(moving ? m_session.move(uids, folder) : m_session.copy(uids, folder))) {
            // Once per run: a folder the server refuses fails every move the same way.
            if (!m_moveRefusalLogged || !m_session.isConnected())
                logMoveRefusal(folder);
            m_moveRefusalLogged = true;
            return;
        }
        // Copied: only the delete is left, so a later run does not copy them twice.
        m_steps.finishSteps(rows, moving ? PendingStep::None : PendingStep::Delete);
        for (const Mark& move : m_batch.moves)
            m_run.log(lang(1427) + ' ' + folder + move.description);
        if (moving) {
            m_movedInBatch = int(uids.size());
            return;
        }
        if (!m_session.storeFlags(uids, {kDeleted}, true)) {
            logStepError(QStringLiteral("The message could not be marked as deleted: "));
            return;
        }
        noteMarked(m_batch.moves);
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

    RunContext& m_run;
    const CTAVROLIN_CONNECTS& m_connection;
    MailAccount m_account;
    MailboxRunSteps m_steps;
    ImapSession m_session;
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
    if (run.stopRequested())
        return;
    ImapRun mailboxRun(run, connection, account, target, std::move(targetDatabase));
    if (!mailboxRun.hasStartMarker()) {
        run.log(lang(426));
        return;
    }
    mailboxRun.run();
}
