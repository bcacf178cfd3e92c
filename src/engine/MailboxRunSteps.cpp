#include "engine/MailboxRunSteps.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "engine/FieldMap.h"
#include "engine/ImportMessage.h"
#include "engine/Journal.h"
#include "engine/MessageFilter.h"
#include "engine/RunContext.h"
#include "mail/MailMessage.h"
#include "mail/MessageBundle.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/MessageTextHelpers.h"
#include "store/StoredText.h"

#include <algorithm>

HeaderTexts HeaderTexts::of(const MailMessage& header, const QString& serverId)
{
    return {header.from(), header.subject(), header.firstTo(), KeepIdChars(serverId), KeepIdChars(header.messageId())};
}

MailboxRunSteps::MailboxRunSteps(RunContext& run, const CTAVROLIN_CONNECTS& connection,
                                 const CTAVROLIN_ACCOUNTS& account)
    : m_run(run), m_connection(connection), m_account(account),
      m_filter(MessageFilter::fromRecords(account, connection))
{
}

bool MailboxRunSteps::wantsMessage(const HeaderTexts& header) const
{
    if (!m_filter.matches(header.from, header.subject, header.to))
        return false;
    return IsMessageImported(m_connection.m_ID, m_run.settings(), header.muid, header.msgid) == ImportCheck::NotImported;
}

QString MailboxRunSteps::describe(const HeaderTexts& header) const
{
    return FormatMessageInfo(header.from, header.subject, m_run.settings());
}

bool MailboxRunSteps::importMessage(const MailMessage& full, const HeaderTexts& header)
{
    QString emlPath;
    if (!SaveMessageAndLog(m_run.settings(), full, m_connection, m_account, header.from, header.subject, header.to, 0,
                           header.muid, header.msgid, emlPath))
        return false;
    if (!ImportMessage(m_connection, full, m_run.settings(), emlPath, &m_target))
        return false;
    m_run.log(lang(1422) + describe(header));
    // The row is in the target now. A journal that cannot count it is logged; the message is still
    // treated as imported, so deleting or moving it keeps the next run from importing it again.
    if (const Status counted = AddMessageRecord(m_connection.m_ID, m_run.settings(), header.muid, header.msgid); !counted)
        m_run.log(QStringLiteral("ERROR: ") + FlattenWhitespace(counted.error()));
    ++m_imported;
    m_run.countImported();
    return true;
}

bool HasStartMarker(const CTAVROLIN_CONNECTS& connection)
{
    FieldMap map;
    map.Load(LoadTextFromBinary(connection.m_FIELDS));
    return std::any_of(map.m_fields.begin(), map.m_fields.end(),
                       [](const FieldMapEntry& field) { return !field.rule.startMarker.isEmpty(); });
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

QString MissingHeaderError(const QString& lastError)
{
    return lastError.isEmpty() ? QStringLiteral("The server sent no header for this message.") : lastError;
}
