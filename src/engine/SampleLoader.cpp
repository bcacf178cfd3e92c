#include "engine/SampleLoader.h"

#include "base/LanguageTexts.h"
#include "engine/MailAccount.h"
#include "engine/MailboxOpener.h"
#include "engine/MessageFilter.h"
#include "mail/ImapSession.h"
#include "mail/Pop3Session.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"

#include <algorithm>

namespace {

constexpr int kSampleTimeoutMs = 5000;

// The stop also ends every wait of the session, so Cancel does not wait out a slow server.
MailboxOpener sampleOpener(const MailAccount& mail, const TlsOptions& tls, const StopFlag* stop)
{
    MailboxOpenOptions options{tls, kSampleTimeoutMs};
    options.stop = stop;
    return MailboxOpener(mail, options);
}

SampleLoadResult failure(int textSlot, int captionSlot, const QString& simplified)
{
    return {std::nullopt, lang(textSlot) + simplified, lang(captionSlot)};
}

bool takes(const MessageFilter& filter, const MailMessage& header)
{
    return filter.matches(header.from(), header.subject(), header.firstTo());
}

void reportBatch(const SampleLoadControl& control)
{
    if (control.headerBatchDone)
        control.headerBatchDone();
}

}  // namespace

SampleLoadResult LoadSampleMessageImap(const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                                       const TlsOptions& tls, const SampleLoadControl& control)
{
    const MailAccount mail = MailAccount::fromRecord(account);
    const MessageFilter filter = MessageFilter::fromRecords(account, connection);
    ImapSession session;
    const MailboxOpenResult opened =
        sampleOpener(mail, tls, control.stop).openImap(session, NamedSourceFolder(connection.sourceFolder()));
    // A stopped open is a cancelled load, not a failure to report.
    if (opened.failedStep == MailboxOpenStep::Select || (!opened.ok() && StopFlag::raised(control.stop)))
        return {};
    if (!opened.ok())
        return failure(opened.failedStep == MailboxOpenStep::Connect ? 411 : 412, 410, opened.error);
    // Ranges share their boundary message, so each step asks for up to MAXMSG + 1 headers.
    for (int last = opened.messageCount; last >= 1 && !StopFlag::raised(control.stop); last -= mail.batchSize) {
        const int first = std::max(1, last - mail.batchSize);
        Result<MessageBundle> bundle = session.fetchSequenceHeaders(first, last - first + 1);
        if (!bundle)
            break;
        reportBatch(control);
        bundle.value().sortByDateNewestFirst();
        for (int i = 0; i < bundle->messageCount(); ++i) {
            const MailMessage& header = bundle->at(i);
            if (ImapSession::getMailFlag(header, QStringLiteral("Deleted")) || !takes(filter, header))
                continue;
            if (StopFlag::raised(control.stop))
                break;
            Result<MailMessage> full = session.fetchSingle(header.uid(), true);
            (void)session.disconnect();  // the message is in hand, or its failure is the answer
            if (!full)
                return {};
            return {std::move(full).value(), {}, {}};
        }
    }
    (void)session.disconnect();  // no sample: nothing depends on the logout
    return {};
}

SampleLoadResult LoadSampleMessagePop3(const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                                       const TlsOptions& tls, const SampleLoadControl& control)
{
    const MailAccount mail = MailAccount::fromRecord(account);
    const MessageFilter filter = MessageFilter::fromRecords(account, connection);
    Pop3Session session;
    const MailboxOpenResult opened = sampleOpener(mail, tls, control.stop).openPop3(session);
    if (!opened.ok())
        return StopFlag::raised(control.stop) ? SampleLoadResult{} : failure(414, 413, opened.error);
    for (int last = opened.messageCount; last >= 1 && !StopFlag::raised(control.stop); last -= mail.batchSize) {
        const int first = std::max(1, last - mail.batchSize);
        Result<MessageBundle> bundle = session.getHeaders(first - 1, last - 1);
        if (!bundle)
            break;
        reportBatch(control);
        bundle.value().sortByDateNewestFirst();
        for (int i = 0; i < bundle->messageCount(); ++i) {
            const MailMessage& header = bundle->at(i);
            if (!takes(filter, header))
                continue;
            if (StopFlag::raised(control.stop))
                break;
            Result<MailMessage> full = session.getFullEmail(header, true);  // TOP: no seen flag
            (void)session.endSession();  // the message is in hand, or its failure is the answer
            if (!full)
                return {};
            return {std::move(full).value(), {}, {}};
        }
    }
    (void)session.endSession();  // no sample: nothing depends on the QUIT
    return {};
}
