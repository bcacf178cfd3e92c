/*
 * Normalises extracted texts for ODBC parameters: ConvertForSqlType picks a normaliser by type
 * code, ParseLeadingInt reads date and time parts and padded writes them back zero-padded, and
 * numbers are filtered to digits, separators and signs before their decimal separator is chosen.
 */
#include "engine/ValueConvert.h"

#include <limits>

namespace {

const QString kDefaultDate = QStringLiteral("1900-01-01");

// printf's "%0.Nd": at least `digits` digits, a minus sign in front of them.
QString padded(int value, int digits)
{
    // Widened so that negating the smallest int cannot overflow; padded(-5, 2) gives "-05",
    // padded(7, 4) gives "0007", and longer numbers are not cut.
    const long long v = value;
    QString text = QString::number(v < 0 ? -v : v).rightJustified(digits, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + text : text;
}

QString dateFrom(int year, int month, int day)
{
    return padded(year, 4) + QLatin1Char('-') + padded(month, 2) + QLatin1Char('-') + padded(day, 2);
}

// Splits at the first separator and the next one after it; false when either is missing.
bool splitThree(const QString& text, QChar separator, int& first, int& second, int& third)
{
    const qsizetype a = text.indexOf(separator);
    if (a < 0)
        return false;
    const qsizetype b = text.indexOf(separator, a + 1);
    if (b < 0)
        return false;
    // The third part runs to the end of the text, where ParseLeadingInt stops at the first
    // non-digit: "12.05.2023 10:00" split at dots gives 12, 5 and 2023.
    first = ParseLeadingInt(text.left(a));
    second = ParseLeadingInt(text.mid(a + 1, b - a - 1));
    third = ParseLeadingInt(text.mid(b + 1));
    return true;
}

}  // namespace

int ParseLeadingInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Saturating on each digit keeps value*10+9 within long long; longer runs read as INT_MAX,
        // or -INT_MAX with a minus, and "  -42abc" gives -42.
        if (value > std::numeric_limits<int>::max())
            value = std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -value : value);
}

QString NormalizeNumber(const QString& text)
{
    static const QString kKeep = QStringLiteral("0123456789.,-+");
    QString s;
    for (QChar ch : text.trimmed()) {
        if (kKeep.contains(ch))
            s.append(ch);
    }
    // Only the first dot and the first comma are compared: a lone kind is a decimal point once and
    // thousands separators when repeated ("1.234.567" gives "1234567", "3,5" gives "3.5"); with
    // both kinds, the earlier one separates thousands, so "1,234.5" and "1.234,5" both give
    // "1234.5".
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const qsizetype comma = s.indexOf(QLatin1Char(','));
    if (dot >= 0 && comma < 0) {
        if (s.count(QLatin1Char('.')) > 1)
            s.remove(QLatin1Char('.'));
    } else if (dot >= 0 && comma >= 0) {
        if (comma < dot) {
            s.remove(QLatin1Char(','));
        } else {
            s.remove(QLatin1Char('.'));
            s.replace(QLatin1Char(','), QLatin1Char('.'));
        }
    } else if (comma >= 0) {
        if (s.count(QLatin1Char(',')) > 1)
            s.remove(QLatin1Char(','));
        else
            s.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    // The sign counts only when "-" leads the filtered text: "EUR -5" gives "-5", "5-" gives "5".
    const bool negative = s.startsWith(QLatin1Char('-'));
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char('+'));
    if (negative)
        s.prepend(QLatin1Char('-'));
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(",") || s == QLatin1String("+")
        || s == QLatin1String("-"))
        return QStringLiteral("0");
    return s;
}

QString NormalizeNumberField(const QString& text)
{
    const QString number = NormalizeNumber(text);
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    // Truncates toward zero: "-3.9" gives "-3", "1.234,56" gives "1234".
    return dot < 0 ? number : number.left(dot);
}

QString NormalizeDateUs(const QString& text)
{
    int month = 0, day = 0, year = 0;
    if (!splitThree(text, QLatin1Char('/'), month, day, year))
        return kDefaultDate;
    return dateFrom(year, month, day);
}

QString NormalizeDateDe(const QString& text)
{
    int day = 0, month = 0, year = 0;
    if (!splitThree(text, QLatin1Char('.'), day, month, year))
        return kDefaultDate;
    // Day first: "7.3.2021" gives "2021-03-07", as "3/7/2021" does in NormalizeDateUs.
    return dateFrom(year, month, day);
}

QString NormalizeDate(const QString& text)
{
    const QString s = text.trimmed();
    if (s.contains(QLatin1Char('.')))
        return NormalizeDateDe(s);
    // A ten-character text with dashes at offsets 4 and 7 is returned without its digits being
    // read; "2021-3-7" has no slashes and gets the default date.
    if (s.contains(QLatin1Char('-')) && s.size() == 10 && s.at(4) == QLatin1Char('-')
        && s.at(7) == QLatin1Char('-'))
        return s;
    return NormalizeDateUs(s);
}

QString NormalizeTime(const QString& text)
{
    const QString s = text.trimmed();
    int hours = 0, minutes = 0, seconds = 0;
    // Missing parts stay zero: "9:5" gives "09:05:00", "9" alone gives "00:00:00", and seconds
    // "30.5" read as 30.
    const qsizetype first = s.indexOf(QLatin1Char(':'));
    if (first >= 0) {
        hours = ParseLeadingInt(s.left(first));
        const QString rest = s.mid(first + 1);
        const qsizetype second = rest.indexOf(QLatin1Char(':'));
        if (second >= 0) {
            minutes = ParseLeadingInt(rest.left(second));
            seconds = ParseLeadingInt(rest.mid(second + 1));
        } else {
            minutes = ParseLeadingInt(rest);
        }
    }
    return padded(hours, 2) + QLatin1Char(':') + padded(minutes, 2) + QLatin1Char(':') + padded(seconds, 2);
}

QString NormalizeDateTime(const QString& text)
{
    const QString s = text.trimmed();
    QString datePart;
    QString timePart;
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    // The time part keeps its leading blank, which NormalizeTime trims; "14:30" alone gets the
    // default date, and "12.05.2023 14:30" gives "2023-05-12 14:30:00".
    if (blank >= 0) {
        datePart = s.left(blank);
        timePart = s.mid(blank);
    } else if (s.contains(QLatin1Char(':'))) {
        timePart = s;
    } else {
        datePart = s;
    }
    return NormalizeDate(datePart) + QLatin1Char(' ') + NormalizeTime(timePart);
}

QString NormalizeBoolean(const QString& text)
{
    // Upper-casing first lets "ja" and "True" match; "Y" or an empty text gives "0".
    const QString s = text.toUpper().trimmed();
    const bool yes = s == QLatin1String("YES") || s == QLatin1String("JA") || s == QLatin1String("TRUE")
                     || s == QLatin1String("1");
    return yes ? QStringLiteral("1") : QStringLiteral("0");
}

QString ConvertForSqlType(int sqlType, const QString& text)
{
    switch (sqlType) {
    case 2: case 3: case 6: case 7: case 8:  // NUMERIC, DECIMAL, FLOAT, REAL, DOUBLE
        return NormalizeNumber(text);
    case 4: case 5: case -6: case -5:  // INTEGER, SMALLINT, TINYINT, BIGINT
        return NormalizeNumberField(text);
    case -7:  // BIT
        return NormalizeBoolean(text);
    case 9: case 91:  // DATE, TYPE_DATE
        return NormalizeDate(text);
    case 10: case 92:  // TIME, TYPE_TIME
        return NormalizeTime(text);
    case 11: case 93:  // TIMESTAMP, TYPE_TIMESTAMP
        return NormalizeDateTime(text);
    default:
        return text;
    }
}
