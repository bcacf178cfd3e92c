#include "engine/FieldExtractor.h"

#include "engine/FieldMap.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

const QString kNewline = QStringLiteral("\n");

QString pad2(int v)
{
    if (v < 0)
        return QLatin1Char('-') + QString::number(-v).rightJustified(2, QLatin1Char('0'));
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// Cuts the value of one text field out of t, tagging the marker and the value there when it annotates. Empty
// result when the field gets none.
struct TextFieldSearch
{
    QString& t;
    bool annotate;

    QString run(const FieldRule& rule)
    {
        const QString start = ReplaceMarkerTokens(rule.startMarker.trimmed());
        const QString jump = ReplaceMarkerTokens(rule.jumpMarker.trimmed());
        qsizetype from = 0;
        if (!jump.isEmpty()) {
            const qsizetype v = t.indexOf(kNewline + jump);
            if (v < 0)
                return {};
            // The start search begins three characters after the jump marker's line break.
            from = v > 0 ? v + 3 : 0;
        }
        const qsizetype w = t.indexOf(kNewline + start, from);
        if (w < 0)
            return {};
        if (annotate) {
            // An earlier field took an earlier occurrence of the same marker; an import would take that one.
            const qsizetype tagged = t.indexOf(kNewline + kFoundMarkerStart + start, from);
            if (tagged >= 0 && tagged < w)
                return {};
        }
        if (start.isEmpty())
            return {};
        // The value follows the marker; an annotated text tags the marker and the value in place.
        qsizetype p = w + 1 + start.size();
        if (annotate) {
            const QString taggedMarker = kNewline + kFoundMarkerStart + start + kFoundMarkerEnd;
            t.replace(w, 1 + start.size(), taggedMarker);
            p = w + taggedMarker.size();
        }
        const QString end = ReplaceMarkerTokens(rule.endMarker);
        const qsizetype q = t.indexOf(end, p);
        if (q < 0)
            return {};
        QString value = t.mid(p, q - p);
        if (rule.mode == FieldMode::TextOneLine)
            value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        else if (rule.mode == FieldMode::TextUpper)
            value = value.toUpper();
        else if (rule.mode == FieldMode::TextLower)
            value = value.toLower();
        if (annotate)
            t.replace(p, q - p, kTakenValueStart + value + kTakenValueEnd);
        return value;
    }
};

}  // namespace

QStringList AnnotationTags()
{
    return {kFoundMarkerStart, kFoundMarkerEnd, kTakenValueStart, kTakenValueEnd};
}

QString ReplaceMarkerTokens(const QString& marker)
{
    static const std::array<std::pair<QLatin1String, QLatin1String>, 8> kTokens{{
        {QLatin1String("[ZEILENUMBRUCH]"), QLatin1String("\n")}, {QLatin1String("[LINEBREAK]"), QLatin1String("\n")},
        {QLatin1String("[ZEILENENDE]"), QLatin1String("\n")}, {QLatin1String("[ENDOFLINE]"), QLatin1String("\n")},
        {QLatin1String("[LEERZEILE]"), QLatin1String("\n\n")}, {QLatin1String("[BLANKLINE]"), QLatin1String("\n\n")},
        {QLatin1String("[LEERZEICHEN]"), QLatin1String(" ")}, {QLatin1String("[SPACE]"), QLatin1String(" ")},
    }};
    // Tokens cannot overlap and no replacement holds a bracket, so one pass from the left gives what
    // replacing each token in turn over the whole marker gave.
    qsizetype open = marker.indexOf(QLatin1Char('['));
    if (open < 0)
        return marker;
    const QStringView view(marker);
    QString s;
    s.reserve(marker.size());
    qsizetype copied = 0;
    while (open >= 0) {
        const QStringView rest = view.mid(open);
        const auto token = std::find_if(kTokens.begin(), kTokens.end(),
                                        [rest](const auto& t) { return rest.startsWith(t.first); });
        if (token == kTokens.end()) {
            open = marker.indexOf(QLatin1Char('['), open + 1);
            continue;
        }
        s += view.mid(copied, open - copied);
        s += token->second;
        copied = open + token->first.size();
        open = marker.indexOf(QLatin1Char('['), copied);
    }
    s += view.mid(copied);
    return s;
}

QString FormatFieldTime(const QDateTime& localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    if (!localTime.isValid())
        return QStringLiteral("00/00/0000 ") + pad2(-1) + QLatin1Char(':') + pad2(-1) + QLatin1Char(':') + pad2(-1);
    return pad2(d.month()) + QLatin1Char('/') + pad2(d.day()) + QLatin1Char('/')
           + QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char(' ') + pad2(t.hour())
           + QLatin1Char(':') + pad2(t.minute()) + QLatin1Char(':') + pad2(t.second());
}

FieldValues ExtractValues(const FieldMap& map, const QString& document, QString* annotated)
{
    FieldValues result;
    for (int i = 0; i < map.fieldCount(); ++i)
        result.values.append(QString());
    if (document.isEmpty() || map.m_nConnectionMode != 0)
        return result;

    // An import leaves the text as it is, so every field searches the whole document; an annotated text
    // carries the tags of the fields before.
    QString t;
    t.reserve(document.size() + 2);
    t += kNewline;
    t += document;
    t += kNewline;
    TextFieldSearch search{t, annotated != nullptr};
    for (int i = 0; i < map.fieldCount(); ++i) {
        const FieldMapEntry& field = map.m_fields[static_cast<size_t>(i)];
        if (field.isTextField()) {
            result.values[i] = search.run(field.rule);
        } else if (field.rule.mode == FieldMode::CurrentTime) {
            result.values[i] = FormatFieldTime(QDateTime::currentDateTime());
        }
    }
    if (annotated)
        *annotated = t.trimmed();
    result.extracted = true;
    return result;
}
