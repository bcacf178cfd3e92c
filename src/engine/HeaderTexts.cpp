/*
 * Builds a message's header texts, with the server id and Message-ID cut to id characters.
 */
#include "engine/HeaderTexts.h"

#include "mail/MailMessage.h"
#include "store/MessageTextHelpers.h"

HeaderTexts HeaderTexts::of(const MailMessage& header, const QString& serverId)
{
    return {header.from(), header.subject(), header.firstTo(), KeepIdChars(serverId), KeepIdChars(header.messageId())};
}
