#include "engine/Pop3Run.h"

#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "engine/MailErrorText.h"
#include "engine/MailboxRun.h"
#include "engine/RunContext.h"
#include "mail/Pop3Session.h"
#include "store/CTAVROLIN_CONNECTS.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Only the delete rule applies, at the end of the session: POP3 has no folders.
class Pop3Run : public MailboxRun
{
public:
    Pop3Run(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
            const TargetSettings& target, OdbcConnection targetDatabase)
        : MailboxRun(run, connection, account, target, std::move(targetDatabase),
                     {1408, 1417, BatchEnd::Next, BatchEnd::RunEnds})
    {
    }

private:
    QString simplifiedError() const override { return SimplifyPop3Error(m_session.lastErrorText()); }

    std::optional<int> open() override
    {
        const MailboxOpenResult opened = opener().openPop3(m_session);
        m_session.setStopFlag(nullptr);  // past the open, a stop waits for the message boundary
        if (opened.ok())
            return opened.messageCount;
        if (!m_run.stopRequested())  // a stop that cut the open is no failure of the connection
            logError(1415, opened.error);
        return std::nullopt;
    }

    Result<MessageBundle> fetchHeaders(int first, int last) override
    {
        Result<MessageBundle> bundle = m_session.getHeaders(first - 1, last - 1);
        m_serverSilent = m_serverSilent || bundle.kind() == ErrorKind::TimedOut;
        return bundle;
    }

    void logMissingHeader(int first, size_t index, const QString& why) override
    {
        m_run.log(formatText(QStringLiteral("%s %d E: %s"), {lang(1424), first + static_cast<int>(index), why}));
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

    void fetchWindow(const std::vector<const MailMessage*>& headers, size_t first, size_t last) override
    {
        m_window = {};
        m_window.matches.resize(last - first);
        m_window.bodies.resize(last - first);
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
            m_window.matches[looked[k]] = matches[k];
            if (MailboxRunSteps::wantsBody(matches[k])) {
                wanted.push_back(headers[first + looked[k]]);
                places.push_back(looked[k]);
            }
        }
        m_window.answered = last - first;
        if (wanted.empty())
            return;
        int answered = 0;
        std::vector<Result<MailMessage>> bodies = m_session.getFullEmails(wanted, &answered);
        for (size_t k = 0; k < bodies.size(); ++k)
            m_window.bodies[places[k]] = std::move(bodies[k]);
        m_window.lostInFetch = !m_session.isConnected();
        m_serverSilent = m_serverSilent
                         || std::any_of(bodies.begin(), bodies.end(), [](const Result<MailMessage>& body) {
                                return body.kind() == ErrorKind::TimedOut;
                            });
        // Places without a fetch before the first unanswered one count as answered.
        m_window.answered = size_t(answered) < places.size() ? places[size_t(answered)] : last - first;
    }

    bool runMessage(const MailMessage& header, size_t place) override
    {
        takeMessage(header, place);
        return m_session.isConnected() || (m_window.lostInFetch && place < m_window.answered);
    }

    void takeMessage(const MailMessage& header, size_t place)
    {
        const HeaderTexts texts = HeaderTexts::of(header, header.uidl());
        if (m_session.isRepeatedUidl(header.uidl())) {
            m_run.log(formatText(QStringLiteral("Passed over: the server lists UIDL %s for more than one message; "
                                                "it stays on the server."),
                                 {header.uidl()})
                      + m_steps.describe(texts));
            return;
        }
        m_steps.runMessage(header, texts, m_window.matches[place].value_or(JournalMatch{}), [&] {
            return std::move(m_window.bodies[place]).value_or(
                Result<MailMessage>::failure(QStringLiteral("The message is not known to this session.")));
        });
    }

    void takeDue(bool all) override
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
        // A new session to a server that stopped answering would wait as long again; the rows stay
        // pending, and the next run deletes them.
        if (m_serverSilent && !m_session.isConnected())
            return false;
        // The deletes take effect with QUIT and cannot be undone: the rows, journal entries and copies go
        // to the disk first.
        if (!m_steps.makeDurable())
            return false;
        const int count = static_cast<int>(m_deleteUidls.size());
        m_run.log(count == 1 ? lang(1338) : langFormat(1438, {count}));
        if (!m_session.deleteMultiple(m_deleteUidls)) {
            m_run.markConnectionFailed();
            m_run.log(formatText(QStringLiteral("%s E: %s"), {lang(1439), simplifiedError()}));
            return false;
        }
        return true;
    }

    // The deletes take effect with QUIT; until then their rows stay pending for the next run.
    void close() override
    {
        const bool deleting = deleteImported();
        if (m_session.endSession() && deleting)
            m_steps.finishSteps(m_deleteRows);
    }

    Pop3Session m_session;
    Window m_window;
    QStringList m_deleteUidls;
    std::vector<int> m_deleteRows;  // their journal rows
    bool m_serverSilent = false;     // a reply did not come within its time-out
};

}  // namespace

void RunPop3Connection(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                       const TargetSettings& target, OdbcConnection targetDatabase)
{
    if (!run.stopRequested())
        Pop3Run(run, connection, account, target, std::move(targetDatabase)).run();
}
