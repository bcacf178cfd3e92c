/*
 * Decodes raw message bytes as UTF-8 when the whole buffer validates, else each MIME segment on
 * its own through segmentText.
 */
#include "mail/RawText.h"

#include "mail/MimeSegments.h"
#include "mail/Utf8Validation.h"

namespace {

QString segmentText(QByteArrayView bytes)
{
    if (const auto nuls = NulsInUtf8(bytes))
        return QString::fromUtf8(WithoutPositions(bytes, *nuls));
    return QString::fromLatin1(bytes.toByteArray().replace(QByteArrayView("\0", 1), QByteArrayView()));
}

}  // namespace

QString DecodeRawText(const QByteArray& bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);  // the common case: every segment is UTF-8
    QString text;
    text.reserve(bytes.size());
    for (const MimeSegment& segment : MimeSegments(bytes))
        text += segmentText(QByteArrayView(bytes).sliced(segment.begin, segment.end - segment.begin));
    return text;
}
