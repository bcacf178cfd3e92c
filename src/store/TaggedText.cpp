/*
 * Builds and reads tagged text, a flat string of "<TAG>value</TAG>" elements. Writers escape
 * string values and wrap them. Readers find the first element with a tag by plain substring
 * search, trim its value by the stored-text white-space rule, and then either unescape it or read
 * a number from it. Tags are neither escaped nor checked.
 */
#include "store/TaggedText.h"

#include "store/StoredText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// The trimmed raw value of the first element with the tag; false when it is missing.
bool rawElement(const QString& tagged, const QString& tag, QString& value)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const qsizetype start = tagged.indexOf(open);
    if (start < 0)
        return false;
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    // The search starts at the opening tag, so the first "</TAG>" after it ends the value.
    const qsizetype end = tagged.indexOf(close, start);
    if (end < 0)
        return false;
    const qsizetype valueStart = start + open.size();
    if (end < valueStart)
        return false;
    value = TrimStoredWhitespace(tagged.mid(valueStart, end - valueStart));
    return true;
}

}  // namespace

QString XmlEscape(const QString& text)
{
    QString s = text;
    // The ampersand goes first, so those added by the next two replacements are not escaped again:
    // "a<b&c" becomes "a&lt;b&amp;c".
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return s;
}

QString XmlUnescape(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // This comes last, so "&amp;lt;" becomes "&lt;" and not "<".
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

QString XmlElement(const QString& tag, const QString& value)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + XmlEscape(value) + QStringLiteral("</") + tag
        + QLatin1Char('>');
}

QString XmlElementInt(const QString& tag, int value)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + QString::number(value) + QStringLiteral("</") + tag
        + QLatin1Char('>');
}

QString XmlElementULong(const QString& tag, unsigned long value)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + QString::number(value) + QStringLiteral("</") + tag
        + QLatin1Char('>');
}

QString XmlGetElement(const QString& tagged, const QString& tag)
{
    QString value;
    if (!rawElement(tagged, tag, value))
        return QString();
    return XmlUnescape(value);
}

int XmlGetInt(const QString& tagged, const QString& tag)
{
    QString value;
    if (!rawElement(tagged, tag, value))
        return 0;
    const QByteArray bytes = value.toLatin1();
    errno = 0;
    // Reads an optional sign and leading digits, stopping at the first other character: "12abc" is
    // 12, "abc" is 0, and "3000000000" is clamped to INT_MAX below.
    const long long n = std::strtoll(bytes.constData(), nullptr, 10);
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return static_cast<int>(n);
}

unsigned long XmlGetULong(const QString& tagged, const QString& tag)
{
    QString value;
    if (!rawElement(tagged, tag, value))
        return 0;
    const QByteArray bytes = value.toLatin1();
    return std::strtoul(bytes.constData(), nullptr, 10);
}
