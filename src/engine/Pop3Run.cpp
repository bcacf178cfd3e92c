#include "engine/Pop3Run.h"

#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "engine/MailAccount.h"
#include "engine/MailErrorText.h"
#include "engine/MailboxRunSteps.h"
#include "engine/RunContext.h"
#include "engine/TargetSettings.h"
#include "mail/Pop3Session.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int kRunTimeoutMs = 30000;
// Whole messages asked for together: memory holds at most this many, whatever the batch size.
constexpr size_t kBodyWindow = 16;

class Pop3Run
{
public:
    Pop3Run(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
            const TargetSettings& target, OdbcConnection targetDatabase)
        : m_run(run), m_connection(connection), m_account(MailAccount::fromRecord(account)),
          m_steps(run, connection, account, target, std::move(targetDatabase))
    {
        m_account.configure(m_session, kRunTimeoutMs, run.options().tls, run.options().mailDeadlineMs);
    }

    bool hasStartMarker() const { return m_steps.hasStartMarker(); }

    void run()
    {
        const Result<int> count = m_session.checkMail();
        if (!count) {
            logError(1415);
            m_session.endSession();
            return;
        }
        const int n = count.value();
        m_run.log(formatText(QStringLiteral("%d %s %s"), {n, lang(1406), m_account.email}));
        if (n == 0) {
            m_session.endSession();
            return;
        }
        // 64-bit steps: the largest batch size must not wrap the message number around.
        for (qint64 start = 1; start <= n && !m_steps.endsEarly(); start += m_account.batchSize) {
            if (!runBatch(int(start), int(std::min<qint64>(start + m_account.batchSize - 1, n))))
                break;
        }
        m_run.log(formatText(QStringLiteral("%d %s"), {m_steps.importedCount(), lang(1431)}));
        const bool deleting = deleteImported();
        // The deletes take effect with QUIT; until then their rows stay pending for the next run.
        if (m_session.endSession() && deleting)
            m_steps.finishSteps(m_deleteRows);
    }

private:
    QString simplifiedError() const { return SimplifyPop3Error(m_session.lastErrorText()); }
    // Every caller reports a failure of the connection.
    void logError(int slot)
    {
        m_run.markConnectionFailed();
        m_run.log(lang(slot) + ' ' + simplifiedError());
    }

    // False when the run ends here: a batch without a single header.
    bool runBatch(int start, int end)
    {
        m_run.log(formatText(QStringLiteral("%s %d-%d"), {lang(1408), start, end}));
        const Result<MessageBundle> bundle = m_session.getHeaders(start - 1, end - 1);
        if (!bundle) {
            logError(1417);
            return true;
        }
        if (bundle->messageCount() == 0)
            return EndAfterEmptyBatch(m_run, start, end, simplifiedError());
        const QString headerError = MissingHeaderError(simplifiedError());
        const std::vector<const MailMessage*> headers = HeadersInRange(*bundle, start, end);
        for (size_t first = 0; first < headers.size() && !m_steps.endsEarly(); first += kBodyWindow) {
            const size_t last = std::min(headers.size(), first + kBodyWindow);
            Window window = fetchWindow(headers, first, last);
            bool lost = false;
            for (size_t i = first; i < last && !m_steps.endsEarly() && !lost; ++i) {
                if (!headers[i]) {
                    m_run.log(formatText(QStringLiteral("%s %d E: %s"),
                                         {lang(1424), start + static_cast<int>(i), headerError}));
                    continue;
                }
                runMessage(*headers[i], window, i - first);
                lost = !m_session.isConnected() && !(window.lostInFetch && i - first < window.answered);
            }
            // The window's rows are committed from here on while the next window is fetched; with the
            // connection gone their deletes wait for the next run.
            takeDue(lost);
            if (lost) {
                // The fetch that lost the connection has logged the server's words.
                m_run.log(QStringLiteral("The connection to the server ended; the run of this connection ends."));
                return false;
            }
        }
        takeDue(true);  // the batch's deletes need all of its rows committed
        return true;
    }

    // The look-ups of a window of headers and the whole messages to import, fetched together; slots
    // by the header's place in the window.
    struct Window
    {
        std::vector<std::optional<JournalMatch>> matches;
        std::vector<std::optional<Result<MailMessage>>> bodies;
        bool lostInFetch = false;
        size_t answered = 0;  // places before the first one the lost connection left without an answer
    };

    Window fetchWindow(const std::vector<const MailMessage*>& headers, size_t first, size_t last)
    {
        Window window;
        window.matches.resize(last - first);
        window.bodies.resize(last - first);
        m_steps.startWindow();
        std::vector<size_t> looked;
        std::vector<HeaderTexts> texts;
        for (size_t i = first; i < last; ++i) {
            if (!headers[i] || m_session.isRepeatedUidl(headers[i]->uidl()))
                continue;
            looked.push_back(i - first);
            texts.push_back(HeaderTexts::of(*headers[i], headers[i]->uidl()));
        }
        const std::vector<JournalMatch> matches = m_steps.lookUpAll(texts);
        std::vector<const MailMessage*> wanted;
        std::vector<size_t> places;
        for (size_t k = 0; k < looked.size(); ++k) {
            window.matches[looked[k]] = matches[k];
            if (MailboxRunSteps::wantsBody(matches[k])) {
                wanted.push_back(headers[first + looked[k]]);
                places.push_back(looked[k]);
            }
        }
        window.answered = last - first;
        if (wanted.empty())
            return window;
        int answered = 0;
        std::vector<Result<MailMessage>> bodies = m_session.getFullEmails(wanted, &answered);
        for (size_t k = 0; k < bodies.size(); ++k)
            window.bodies[places[k]] = std::move(bodies[k]);
        window.lostInFetch = !m_session.isConnected();
        // Places without a fetch before the first unanswered one count as answered.
        window.answered = size_t(answered) < places.size() ? places[size_t(answered)] : last - first;
        return window;
    }

    void runMessage(const MailMessage& header, Window& window, size_t place)
    {
        const HeaderTexts texts = HeaderTexts::of(header, header.uidl());
        if (m_session.isRepeatedUidl(header.uidl())) {
            m_run.log(formatText(QStringLiteral("Passed over: the server lists UIDL %s for more than one message; "
                                                "it stays on the server."),
                                 {header.uidl()})
                      + m_steps.describe(texts));
            return;
        }
        m_steps.runMessage(header, texts, window.matches[place].value_or(JournalMatch{}), [&] {
            return std::move(window.bodies[place]).value_or(
                Result<MailMessage>::failure(QStringLiteral("The message is not known to this session.")));
        });
    }

    // POP3 has no folders: only the delete rule applies, at the end of the session.
    void takeDue(bool all)
    {
        for (const DueMessage& due : m_steps.takeDue(all)) {
            if (due.step.rule != OldMessageRule::Delete || due.header->uidl().isEmpty())
                continue;
            m_deleteUidls << due.header->uidl();
            m_deleteRows.push_back(due.step.rowId);
            m_run.log(lang(1425) + m_steps.describe(due.texts));
        }
    }

    // Whether the deletes were sent.
    bool deleteImported()
    {
        if (m_connection.oldMessageRule() != OldMessageRule::Delete || m_deleteUidls.isEmpty())
            return false;
        // The deletes take effect with QUIT and cannot be undone: the rows, journal entries and copies go
        // to the disk first.
        if (!m_steps.makeDurable())
            return false;
        m_run.log(formatText(lang(1438), {static_cast<int>(m_deleteUidls.size())}));
        if (!m_session.deleteMultiple(m_deleteUidls)) {
            m_run.markConnectionFailed();
            m_run.log(formatText(QStringLiteral("%s E: %s"), {lang(1439), simplifiedError()}));
            return false;
        }
        return true;
    }

    RunContext& m_run;
    const CTAVROLIN_CONNECTS& m_connection;
    MailAccount m_account;
    MailboxRunSteps m_steps;
    Pop3Session m_session;
    QStringList m_deleteUidls;
    std::vector<int> m_deleteRows;  // their journal rows
};

}  // namespace

void RunPop3Connection(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                       const TargetSettings& target, OdbcConnection targetDatabase)
{
    if (run.stopRequested())
        return;
    Pop3Run mailboxRun(run, connection, account, target, std::move(targetDatabase));
    if (!mailboxRun.hasStartMarker()) {
        run.log(lang(426));
        return;
    }
    mailboxRun.run();
}
