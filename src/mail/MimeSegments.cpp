/*
 * Splits a raw message into header and content segments in one line-by-line pass. A header block
 * ends at its first empty line. Any boundary parameter found in that block joins a list that lasts
 * for the rest of the message. A later line reading "--b" or "--b--" for any listed boundary then
 * cuts a segment. Each cut offset is both the end of one segment and the start of the next, so the
 * segments cover the message with no gaps.
 */
#include "mail/MimeSegments.h"

#include <QByteArrayList>
#include <QRegularExpression>

#include <algorithm>

namespace {

QByteArray boundaryOf(const QByteArray& block)
{
    static const QRegularExpression boundaryParameter(
        QStringLiteral("boundary\\s*=\\s*(?:\"([^\"]*)\"|([^;\\s]+))"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = boundaryParameter.match(QString::fromLatin1(block));
    // Quoted and unquoted values land in separate groups and only one of them matches, so joining
    // them yields the value; for example boundary="a b" gives "a b".
    return match.hasMatch() ? (match.captured(1) + match.captured(2)).toLatin1() : QByteArray();
}

bool holdsMessage(const QByteArray& block)
{
    return QString::fromLatin1(block).contains(QLatin1String("message/rfc822"), Qt::CaseInsensitive);
}

}  // namespace

std::vector<MimeSegment> MimeSegments(const QByteArray& raw)
{
    std::vector<MimeSegment> segments;
    QByteArrayList boundaries;
    bool inHeaders = true;
    qsizetype begin = 0;      // of the segment being read
    qsizetype blockBegin = 0;  // of the current header block's fields
    const auto cut = [&](qsizetype end, bool nextIsHeader) {
        // Zero-length spans are skipped, so two cuts at the same offset produce no segment.
        if (end > begin)
            segments.push_back({begin, end, inHeaders});
        begin = end;
        inHeaders = nextIsHeader;
    };
    for (qsizetype pos = 0; pos < raw.size();) {
        qsizetype end = raw.indexOf('\n', pos);
        end = end < 0 ? raw.size() : end + 1;
        // Trimming lets lines ending in CRLF or with trailing blanks still count as empty or as
        // boundary lines.
        const QByteArray line = raw.mid(pos, end - pos).trimmed();
        if (inHeaders && line.isEmpty()) {
            const QByteArray block = raw.mid(blockBegin, pos - blockBegin);
            if (const QByteArray boundary = boundaryOf(block); !boundary.isEmpty())
                boundaries << boundary;
            // An attached message's own header block follows its part's.
            cut(end, holdsMessage(block));
            blockBegin = end;
        } else if (!inHeaders && line.startsWith("--")) {
            const auto delimits = [&line](const QByteArray& b) { return line == "--" + b; };
            const auto closes = [&line](const QByteArray& b) { return line == "--" + b + "--"; };
            if (std::any_of(boundaries.begin(), boundaries.end(), delimits)) {
                cut(pos, true);
                blockBegin = end;
            } else if (std::any_of(boundaries.begin(), boundaries.end(), closes)) {
                cut(pos, false);
            }
        }
        pos = end;
    }
    cut(raw.size(), false);
    return segments;
}
