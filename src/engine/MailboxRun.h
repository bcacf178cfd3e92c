#pragma once

#include "base/Result.h"
#include "engine/MailAccount.h"
#include "engine/MailboxOpener.h"
#include "engine/MailboxRunSteps.h"
#include "mail/MessageBundle.h"

#include <optional>
#include <vector>

class RunContext;
class CTAVROLIN_ACCOUNTS;
class CTAVROLIN_CONNECTS;
class MailMessage;
class OdbcConnection;
struct TargetSettings;

// A connection's run over a mailbox, whatever its protocol: opens it, walks its messages in batches of
// the account's size (each batch's headers fetched together, its messages taken through MailboxRunSteps
// in windows of bodies) and ends with the count of imported messages. The protocol's run fills in the
// steps that differ: the session, the body windows and what happens to the messages on the server.
class MailboxRun
{
public:
    virtual ~MailboxRun() = default;
    MailboxRun(const MailboxRun&) = delete;
    MailboxRun& operator=(const MailboxRun&) = delete;

    // Without the field map's start marker the run does not connect at all.
    void run();

protected:
    // Bodies fetched together: memory holds at most this many messages, whatever the batch size.
    static constexpr size_t kBodyWindow = 16;

    // Next: the next batch follows. RunEnds: the run ends with its count line. Failed: the run ends
    // without it.
    enum class BatchEnd { Next, RunEnds, Failed };
    // The protocol's lines of a batch and how a batch that went wrong ends.
    struct BatchRules
    {
        int batchSlot;          // the batch's line
        int headersFailedSlot;  // a header fetch that failed
        BatchEnd afterFailedHeaders;
        BatchEnd afterLostConnection;
    };

    // targetDatabase: the target as the table test left it open (or closed: the import opens it).
    MailboxRun(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
               const TargetSettings& target, OdbcConnection targetDatabase, const BatchRules& rules);

    // The message count of the opened mailbox; empty when it could not be opened (logged, closed).
    virtual std::optional<int> open() = 0;
    // The headers of the message numbers first..last.
    virtual Result<MessageBundle> fetchHeaders(int first, int last) = 0;
    // The batch's headers in range, null where the server sent none, before any of them is run.
    virtual void startBatch(const std::vector<const MailMessage*>& /*headers*/) {}
    virtual void logMissingHeader(int first, size_t index, const QString& why) = 0;
    // Looks up headers first..last-1 and fetches the bodies wanted, together, for runMessage().
    virtual void fetchWindow(const std::vector<const MailMessage*>& headers, size_t first, size_t last) = 0;
    // Takes a message of the window (place: its index there) through the steps. False when the
    // connection ended before the message had what it needed of it.
    virtual bool runMessage(const MailMessage& header, size_t place) = 0;
    // The server steps of the messages whose rows were committed (all: every group committed first).
    virtual void takeDue(bool all) = 0;
    // After a batch that went through: its steps on the server. How many messages left the folder with
    // them, so that the later ones moved up by as many numbers; none when the run cannot go on in its folder.
    virtual std::optional<int> finishBatch() { return 0; }
    // Before the count line of a run that went through all of its batches.
    virtual void finishRun() {}
    virtual void close() = 0;
    // The session's last error, reduced for the log.
    virtual QString simplifiedError() const = 0;

    // The run's opener. Its session's waits end at the run's stop while the mailbox is opened (connect,
    // TLS, greeting, login, select), where nothing is imported yet; the run's open() then takes the flag
    // from the session, so that a later stop ends at a message boundary with every imported message's
    // server step done.
    MailboxOpener opener() const;
    // Every caller reports a failure of the connection.
    void logError(int slot, const QString& text);
    void logError(int slot) { logError(slot, simplifiedError()); }

    RunContext& m_run;
    const CTAVROLIN_CONNECTS& m_connection;
    MailAccount m_account;
    MailboxRunSteps m_steps;

private:
    // False when the run ends without its count line.
    bool runBatches(int count);
    // moved: the messages that left the folder with the batch's steps.
    BatchEnd runBatch(int first, int last, int& moved);

    const BatchRules m_rules;
};
