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
#include <vector>

namespace {

constexpr int kRunTimeoutMs = 30000;

class Pop3Run
{
public:
    Pop3Run(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
            const TargetSettings& target)
        : m_run(run), m_connection(connection), m_account(MailAccount::fromRecord(account)),
          m_steps(run, connection, account, target)
    {
        m_account.configure(m_session, kRunTimeoutMs, TlsOptionsOf(run.settings()), MailDeadlineMsOf(run.settings()));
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
        for (size_t i = 0; i < headers.size(); ++i) {
            if (m_steps.endsEarly())
                continue;
            if (!headers[i]) {
                m_run.log(formatText(QStringLiteral("%s %d E: %s"),
                                                 {lang(1424), start + static_cast<int>(i), headerError}));
                continue;
            }
            runMessage(*headers[i]);
            if (!m_session.isConnected()) {
                // The fetch that lost the connection has logged the server's words.
                m_run.log(QStringLiteral("The connection to the server ended; the run of this connection ends."));
                return false;
            }
        }
        return true;
    }

    void runMessage(const MailMessage& header)
    {
        const HeaderTexts texts = HeaderTexts::of(header, header.uidl());
        if (m_session.isRepeatedUidl(header.uidl())) {
            m_run.log(formatText(QStringLiteral("Passed over: the server lists UIDL %s for more than one message; "
                                                "it stays on the server."),
                                 {header.uidl()})
                      + m_steps.describe(texts));
            return;
        }
        const std::optional<ServerStep> step =
            m_steps.runMessage(texts, [&] { return m_session.getFullEmail(header); });
        // POP3 has no folders: only the delete rule applies, at the end of the session.
        if (step && step->rule == OldMessageRule::Delete && !header.uidl().isEmpty()) {
            m_deleteUidls << header.uidl();
            m_deleteRows.push_back(step->rowId);
            m_run.log(lang(1425) + m_steps.describe(texts));
        }
    }

    // Whether the deletes were sent.
    bool deleteImported()
    {
        if (m_connection.oldMessageRule() != OldMessageRule::Delete || m_deleteUidls.isEmpty())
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
                       const TargetSettings& target)
{
    if (run.stopRequested())
        return;
    Pop3Run mailboxRun(run, connection, account, target);
    if (!mailboxRun.hasStartMarker()) {
        run.log(lang(426));
        return;
    }
    mailboxRun.run();
}
