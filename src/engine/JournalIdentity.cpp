/*
 * Cuts ids to the journal's text column length and decides whether MSGID alone identifies a
 * message.
 */
#include "engine/JournalIdentity.h"

#include "store/ConfigSchema.h"

QString CutToTextColumn(const QString& text)
{
    if (text.size() <= kMaxTextColumnLength)
        return text;
    qsizetype length = kMaxTextColumnLength;
    // A high surrogate as the last kept unit would split a pair, so it is dropped too.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

JournalIdentity JournalIdentity::of(const QString& muid, const QString& msgid)
{
    return {CutToTextColumn(muid), CutToTextColumn(msgid)};
}

bool JournalIdentity::byMessageId() const
{
    return msgid.contains(QLatin1Char('@')) && msgid.size() > 10;
}
