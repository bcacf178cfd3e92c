#include "engine/MailboxRun.h"

#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "engine/RunContext.h"

#include <algorithm>

namespace {

constexpr int kRunTimeoutMs = 30000;

}  // namespace

MailboxRun::MailboxRun(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                       const TargetSettings& target, OdbcConnection targetDatabase, const BatchRules& rules)
    : m_run(run), m_connection(connection), m_account(MailAccount::fromRecord(account)),
      m_steps(run, connection, account, target, std::move(targetDatabase)), m_rules(rules)
{
}

void MailboxRun::run()
{
    if (!m_steps.hasStartMarker()) {
        m_run.log(lang(426));
        return;
    }
    const std::optional<int> count = open();
    if (!count)
        return;
    m_run.log(countText(*count, 1337, 1406) + u' ' + m_account.email);
    if (*count > 0 && runBatches(*count)) {
        finishRun();
        m_run.log(countText(m_steps.importedCount(), 1336, 1431));
    }
    close();
}

MailboxOpener MailboxRun::opener() const
{
    MailboxOpenOptions options{m_run.options().tls, kRunTimeoutMs, m_run.options().mailDeadlineMs};
    // A stop does not wait out a server that hangs before the mailbox is open.
    options.stop = &m_run.stopFlag();
    return MailboxOpener(m_account, options);
}

void MailboxRun::logError(int slot, const QString& text)
{
    m_run.markConnectionFailed();
    m_run.log(lang(slot) + ' ' + text);
}

bool MailboxRun::runBatches(int count)
{
    // 64-bit steps: the largest batch size must not wrap the message number around.
    qint64 last = count;
    for (qint64 start = 1; start <= last && !m_steps.endsEarly();) {
        const qint64 end = std::min<qint64>(start + m_account.batchSize - 1, last);
        int moved = 0;
        const BatchEnd ended = runBatch(int(start), int(end), moved);
        if (ended == BatchEnd::Failed)
            return false;
        if (ended == BatchEnd::RunEnds)
            break;
        start = end + 1 - moved;
        last -= moved;
    }
    return true;
}

MailboxRun::BatchEnd MailboxRun::runBatch(int start, int end, int& moved)
{
    m_run.log(formatText(QStringLiteral("%s %d-%d"), {lang(m_rules.batchSlot), start, end}));
    const Result<MessageBundle> bundle = fetchHeaders(start, end);
    if (!bundle) {
        logError(m_rules.headersFailedSlot);
        // A server that stopped answering would cost the same wait again in every batch left.
        if (bundle.kind() == ErrorKind::TimedOut && m_rules.afterFailedHeaders == BatchEnd::Next)
            return BatchEnd::RunEnds;
        return m_rules.afterFailedHeaders;
    }
    if (bundle->messageCount() == 0) {
        EndAfterEmptyBatch(m_run, start, end, simplifiedError());
        return BatchEnd::RunEnds;
    }
    const QString headerError = MissingHeaderError(simplifiedError());
    const std::vector<const MailMessage*> headers = HeadersInRange(*bundle, start, end);
    startBatch(headers);
    for (size_t first = 0; first < headers.size() && !m_steps.endsEarly(); first += kBodyWindow) {
        const size_t last = std::min(headers.size(), first + kBodyWindow);
        fetchWindow(headers, first, last);
        bool lost = false;
        for (size_t i = first; i < last && !m_steps.endsEarly() && !lost; ++i) {
            if (headers[i])
                lost = !runMessage(*headers[i], i - first);
            else
                logMissingHeader(start, i, headerError);
        }
        // The window's rows are committed from here on while the next window is fetched; with the
        // connection gone their steps wait for the next run.
        takeDue(lost);
        if (lost) {
            // The step that lost the connection has logged the server's words.
            m_run.log(QStringLiteral("The connection to the server ended; the run of this connection ends."));
            return m_rules.afterLostConnection;
        }
    }
    takeDue(true);  // the batch's steps need all of its rows committed
    const std::optional<int> movedOut = finishBatch();
    if (!movedOut)
        return BatchEnd::Failed;
    moved = *movedOut;
    return BatchEnd::Next;
}
