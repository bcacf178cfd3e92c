#include "engine/SampleLoader.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "engine/MailAccount.h"
#include "engine/MailErrorText.h"
#include "engine/MessageFilter.h"
#include "mail/ImapSession.h"
#include "mail/Pop3Session.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"

#include <algorithm>

namespace {

constexpr int kSampleTimeoutMs = 5000;

SampleLoadResult failure(int textSlot, int captionSlot, const QString& simplified)
{
    return {std::nullopt, lang(textSlot) + simplified, lang(captionSlot)};
}

bool takes(const MessageFilter& filter, const MailMessage& header)
{
    return filter.matches(header.from(), header.subject(), header.firstTo());
}

}  // namespace

SampleLoadResult LoadSampleMessageImap(const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account)
{
    const MailAccount mail = MailAccount::fromRecord(account);
    const MessageFilter filter = MessageFilter::fromRecords(account, connection);
    ImapSession session;
    mail.configure(session, kSampleTimeoutMs, TlsOptionsOf(appSettings()));
    if (!session.connect(mail.host))
        return failure(411, 410, SimplifyImapError(session.lastErrorText()));
    if (mail.wantsIdCommand())
        session.sendRawCommand(QStringLiteral("ID (\"GUID\" \"1\")"));
    if (!session.login(mail.user, mail.password)) {
        SampleLoadResult result = failure(412, 410, SimplifyImapError(session.lastErrorText()));
        session.disconnect();
        return result;
    }
    const QString named = NamedSourceFolder(connection.sourceFolder());
    if (!session.selectMailbox(named.isEmpty() ? QStringLiteral("Inbox") : named)) {
        session.disconnect();
        return {};
    }
    // Ranges share their boundary message, so each step asks for up to MAXMSG + 1 headers.
    for (int last = session.messageCount(); last >= 1; last -= mail.batchSize) {
        const int first = std::max(1, last - mail.batchSize);
        Result<MessageBundle> bundle = session.fetchSequenceHeaders(first, last - first + 1);
        if (!bundle)
            break;
        bundle.value().sortByDateNewestFirst();
        for (int i = 0; i < bundle->messageCount(); ++i) {
            const MailMessage& header = bundle->at(i);
            if (ImapSession::getMailFlag(header, QStringLiteral("Deleted")) || !takes(filter, header))
                continue;
            Result<MailMessage> full = session.fetchSingle(header.uid(), true);
            session.disconnect();
            if (!full)
                return {};
            return {std::move(full).value(), {}, {}};
        }
    }
    session.disconnect();
    return {};
}

SampleLoadResult LoadSampleMessagePop3(const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account)
{
    const MailAccount mail = MailAccount::fromRecord(account);
    const MessageFilter filter = MessageFilter::fromRecords(account, connection);
    Pop3Session session;
    mail.configure(session, kSampleTimeoutMs, TlsOptionsOf(appSettings()));
    const Result<int> count = session.checkMail();
    if (!count) {
        SampleLoadResult result = failure(414, 413, SimplifyPop3Error(session.lastErrorText()));
        session.endSession();
        return result;
    }
    for (int last = count.value(); last >= 1; last -= mail.batchSize) {
        const int first = std::max(1, last - mail.batchSize);
        Result<MessageBundle> bundle = session.getHeaders(first - 1, last - 1);
        if (!bundle)
            break;
        bundle.value().sortByDateNewestFirst();
        for (int i = 0; i < bundle->messageCount(); ++i) {
            const MailMessage& header = bundle->at(i);
            if (!takes(filter, header))
                continue;
            Result<MailMessage> full = session.getFullEmail(header, true);  // TOP: no seen flag
            session.endSession();
            if (!full)
                return {};
            return {std::move(full).value(), {}, {}};
        }
    }
    session.endSession();
    return {};
}
