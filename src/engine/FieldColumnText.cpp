/*
 * Turns a target column's ODBC type, size and flags into display text, and formats counts and byte
 * sizes with the locale's separators. describeType first tries the sized character and binary
 * types, then NUMERIC/DECIMAL with precision and scale, then the sizeless types, and falls back to
 * language text 258. DescribeField strips the "SQL_" prefixes from that result. The FieldMap
 * overloads check the index and use the map's own locale.
 */
#include "engine/FieldColumnText.h"

#include "base/LanguageTexts.h"
#include "engine/FieldMap.h"

#include <array>
#include <utility>

namespace {

// Counts one below a power of two that are shown as that power.
uint64_t roundedUpCount(uint64_t v)
{
    // Example: a driver reporting 65535 gets 65536, which FormatByteSize shows as "64 KB" instead
    // of "63.99 KB".
    for (uint64_t power : {uint64_t(1) << 16, uint64_t(1) << 24, uint64_t(1) << 30, uint64_t(1) << 31,
                           uint64_t(1) << 32}) {
        if (v == power - 1)
            return power;
    }
    return v;
}

// Type names of the character and binary columns, shown with a size.
const char* sizedTypeName(int sqlType, int& label)
{
    // label is set only when a name is returned; it picks the language text put before the name,
    // one for the character types and another for the binary types.
    switch (sqlType) {
    case 1: label = 259; return "SQL_CHAR";
    case 12: label = 259; return "SQL_VARCHAR";
    case -1: label = 259; return "SQL_LONGVARCHAR";
    case -8: label = 259; return "SQL_WCHAR";
    case -9: label = 259; return "SQL_WVARCHAR";
    case -10: label = 259; return "SQL_WLONGVARCHAR";
    case -2: label = 275; return "SQL_BINARY";
    case -3: label = 275; return "SQL_VARBINARY";
    case -4: label = 275; return "SQL_LONGVARBINARY";
    default: return nullptr;
    }
}

// Type names shown without a size.
const char* plainTypeName(int sqlType, int& label)
{
    static const std::array<const char*, 13> kIntervals{
        "SQL_INTERVAL_YEAR", "SQL_INTERVAL_MONTH", "SQL_INTERVAL_DAY", "SQL_INTERVAL_HOUR",
        "SQL_INTERVAL_MINUTE", "SQL_INTERVAL_SECOND", "SQL_INTERVAL_YEAR_TO_MONTH",
        "SQL_INTERVAL_DAY_TO_HOUR", "SQL_INTERVAL_DAY_TO_MINUTE", "SQL_INTERVAL_DAY_TO_SECOND",
        "SQL_INTERVAL_HOUR_TO_MINUTE", "SQL_INTERVAL_HOUR_TO_SECOND", "SQL_INTERVAL_MINUTE_TO_SECOND"};
    // The interval codes 101..113 are consecutive, so sqlType - 101 indexes the 13 names directly.
    if (sqlType >= 101 && sqlType <= 113) {
        label = 262;
        return kIntervals[static_cast<size_t>(sqlType - 101)];
    }
    switch (sqlType) {
    case 4: label = 260; return "SQL_INTEGER";
    case 5: label = 260; return "SQL_SMALLINT";
    case -5: label = 260; return "SQL_BIGINT";
    case -6: label = 260; return "SQL_TINYINT";
    case -7: label = 260; return "SQL_BIT";
    case 6: label = 261; return "SQL_FLOAT";
    case 7: label = 261; return "SQL_REAL";
    case 8: label = 261; return "SQL_DOUBLE";
    case 9: label = 262; return "SQL_DATE";
    case 10: label = 262; return "SQL_TIME";
    case 11: label = 262; return "SQL_TIMESTAMP";
    case 91: label = 262; return "SQL_TYPE_DATE";
    case 92: label = 262; return "SQL_TYPE_TIME";
    case 93: label = 262; return "SQL_TYPE_TIMESTAMP";
    default: return nullptr;
    }
}

QString describeType(const FieldColumn& column, const FieldLocale& locale)
{
    int label = 0;
    if (const char* name = sizedTypeName(column.sqlType, label))
        return lang(label) + QStringLiteral(": ") + QLatin1String(name) + QStringLiteral(" (")
               + FormatByteSize(column.precision, locale) + QLatin1Char(')');
    // Example: sqlType 3 with precision 10 and scale 2 gives the text 261 label followed by ":
    // SQL_DECIMAL(10,2)", which DescribeField shows as "DECIMAL(10,2)".
    if (column.sqlType == 2 || column.sqlType == 3)
        return lang(261) + (column.sqlType == 2 ? QStringLiteral(": SQL_NUMERIC(") : QStringLiteral(": SQL_DECIMAL("))
               + QString::number(column.precision) + QLatin1Char(',') + QString::number(column.scale)
               + QLatin1Char(')');
    if (const char* name = plainTypeName(column.sqlType, label))
        return lang(label) + QStringLiteral(": ") + QLatin1String(name);
    return lang(258);
}

}  // namespace

QString DescribeField(const FieldColumn& column, const FieldLocale& locale)
{
    if (column.autoIncrement != 0)
        return lang(264);
    // remove deletes every "SQL_" in the whole text; for example, type 12 with precision 255 ends
    // in ": VARCHAR (255 B)".
    return describeType(column, locale).remove(QStringLiteral("SQL_"));
}

QString NullableText(const FieldColumn& column)
{
    return lang(column.nullable != 0 ? 256 : 257);
}

QString DescribeField(const FieldMap& map, int index)
{
    if (index < 0 || index >= map.fieldCount())
        return {};
    return DescribeField(map.m_fields[static_cast<size_t>(index)].column, map.locale());
}

QString NullableText(const FieldMap& map, int index)
{
    if (index < 0 || index >= map.fieldCount())
        return {};
    return NullableText(map.m_fields[static_cast<size_t>(index)].column);
}

QString FormatUInt64(uint64_t number, const FieldLocale& locale)
{
    const QString digits = QString::number(number);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes before position i when the count of digits from i to the end is a
        // multiple of three; for example, 1234567 becomes 1,234,567 with the default locale.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.append(locale.thousandsSeparator);
        grouped.append(digits.at(i));
    }
    return grouped;
}

QString FormatByteSize(uint64_t bytes, const FieldLocale& locale)
{
    const uint64_t v = roundedUpCount(bytes);
    if (v < 1024)
        return FormatUInt64(v, locale) + QStringLiteral(" B");
    static const std::array<std::pair<int, const char*>, 5> kUnits{
        {{10, " KB"}, {20, " MB"}, {30, " GB"}, {40, " TB"}, {50, " PB"}}};
    size_t unit = 0;
    // Picks the largest unit whose power of two does not exceed v, stopping at PB.
    while (unit + 1 < kUnits.size() && v >= (uint64_t(1) << kUnits[unit + 1].first))
        ++unit;
    const int shift = kUnits[unit].first;
    const uint64_t whole = v >> shift;
    // The 128-bit product keeps v * 100 from overflowing for values near 2^64, and the hundredths
    // are truncated, not rounded. Example: 1536 bytes gives whole 1 and (153600 >> 10) % 100 = 50,
    // so "1.50 KB".
    const auto fraction = static_cast<unsigned>(((static_cast<unsigned __int128>(v) * 100) >> shift) % 100);
    QString text = FormatUInt64(whole, locale);
    // A zero fraction is left out, so 4294967295, rounded up to 2^32, shows as "4 GB".
    if (fraction != 0)
        text += locale.decimalSeparator + QString::number(fraction).rightJustified(2, QLatin1Char('0'));
    return text + QLatin1String(kUnits[unit].second);
}
