/*
 * Checks the text shown for sizes and column types: byte counts with units and English or German
 * separators, thousands-grouped integers, a column's type description and its nullable text. The
 * type description is checked both directly and through a field map that brings its own locale.
 * Language texts are set to their own slot numbers, so each expected string shows which text slot
 * the code chose.
 */
#include "base/LanguageTexts.h"
#include "engine/FieldColumnText.h"
#include "engine/FieldMap.h"
#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteSize, FormatsWithUnitsAndTheLanguageSeparators)
{
    struct Case
    {
        uint64_t bytes;
        const char* english;
        const char* german;
    };
    // Example: 1536 / 1024 = 1.5 shows as 1.50 KB, and 1075 / 1024 = 1.0498 shows as 1.04 KB.
    // UINT64_MAX, just under 16384 PB, shows as 16,383.99 PB. The German column swaps comma and
    // dot.
    const Case cases[] = {
        {0, "0 B", "0 B"},
        {1023, "1,023 B", "1.023 B"},
        {1024, "1 KB", "1 KB"},
        {1536, "1.50 KB", "1,50 KB"},
        {1075, "1.04 KB", "1,04 KB"},  // truncated, not rounded
        {65535, "64 KB", "64 KB"},
        {1048576, "1 MB", "1 MB"},
        {16777215, "16 MB", "16 MB"},
        {1073741823, "1 GB", "1 GB"},
        {2147483647, "2 GB", "2 GB"},
        {4294967295ULL, "4 GB", "4 GB"},
        {uint64_t(1) << 40, "1 TB", "1 TB"},
        {(uint64_t(1) << 50) * 1500, "1,500 PB", "1.500 PB"},
        {UINT64_MAX, "16,383.99 PB", "16.383,99 PB"},
    };
    const FieldLocale english = FieldLocale::of(false);
    const FieldLocale german = FieldLocale::of(true);
    for (const Case& c : cases) {
        EXPECT_EQ(FormatByteSize(c.bytes, english), QString::fromUtf8(c.english)) << c.bytes;
        EXPECT_EQ(FormatByteSize(c.bytes, german), QString::fromUtf8(c.german)) << c.bytes;
    }
    EXPECT_EQ(FormatUInt64(1234567, german), QStringLiteral("1.234.567"));
    EXPECT_EQ(FormatUInt64(1234567, english), QStringLiteral("1,234,567"));
    EXPECT_EQ(FormatUInt64(123, english), QStringLiteral("123"));
}

TEST(ColumnDescription, ShowsTypeAndSizeWithoutThePrefix)
{
    for (int slot : {256, 257, 258, 259, 260, 261, 262, 264, 275})
        languageTexts().setText(slot, QStringLiteral("#%1").arg(slot));
    // Builds a column from the given type code, precision, scale and auto-increment flag, and
    // describes it in the English locale.
    auto describe = [](int sqlType, uint32_t precision = 0, int scale = 0, int autoIncrement = 0) {
        FieldColumn c;
        c.sqlType = sqlType;
        c.precision = precision;
        c.scale = scale;
        c.autoIncrement = autoIncrement;
        return DescribeField(c, FieldLocale::of(false));
    };
    // Character and binary types show their precision as a byte size, so 2048 gives 2 KB. Numeric
    // and decimal types show precision and scale. The other types only name their type after their
    // slot's text.
    EXPECT_EQ(describe(1, 255), QStringLiteral("#259: CHAR (255 B)"));
    EXPECT_EQ(describe(-9, 2048), QStringLiteral("#259: WVARCHAR (2 KB)"));
    EXPECT_EQ(describe(-4, 2147483647), QStringLiteral("#275: LONGVARBINARY (2 GB)"));
    EXPECT_EQ(describe(2, 12, 2), QStringLiteral("#261: NUMERIC(12,2)"));
    EXPECT_EQ(describe(3, 10, 0), QStringLiteral("#261: DECIMAL(10,0)"));
    EXPECT_EQ(describe(-7), QStringLiteral("#260: BIT"));
    EXPECT_EQ(describe(8), QStringLiteral("#261: DOUBLE"));
    EXPECT_EQ(describe(93, 26), QStringLiteral("#262: TYPE_TIMESTAMP"));
    EXPECT_EQ(describe(101), QStringLiteral("#262: INTERVAL_YEAR"));
    EXPECT_EQ(describe(113), QStringLiteral("#262: INTERVAL_MINUTE_TO_SECOND"));
    // Type -11 gives slot 258's text alone. An auto-increment column gives slot 264's text
    // whatever its type.
    EXPECT_EQ(describe(-11), QStringLiteral("#258"));
    EXPECT_EQ(describe(12, 20, 0, 1), QStringLiteral("#264"));

    FieldColumn nullable;
    nullable.nullable = 1;
    // A nullable flag of 1 picks slot 256, and 0 picks slot 257.
    EXPECT_EQ(NullableText(nullable), QStringLiteral("#256"));
    nullable.nullable = 0;
    EXPECT_EQ(NullableText(nullable), QStringLiteral("#257"));
}

// The line of a value that cannot be bound describes its column through the map: in the map's locale.
struct MapLanguage
{
    const char* name;
    bool german;
    const char* underAKilobyte;
    const char* overAKilobyte;
};

class MapColumnDescription : public ::testing::TestWithParam<MapLanguage>
{
};

TEST_P(MapColumnDescription, UsesTheSeparatorsOfTheMapsLocale)
{
    languageTexts().setText(259, QStringLiteral("#259"));
    FieldMap map(FieldLocale::of(GetParam().german));
    for (const uint32_t size : {1023u, 1536u}) {
        FieldMapEntry entry;
        entry.column.sqlType = 12;
        entry.column.precision = size;
        map.m_fields.push_back(entry);
    }
    // Both entries are VARCHAR, so between the two instances only the map's locale changes the
    // separators. Index 2 is past the two entries and gives an empty string.
    EXPECT_EQ(DescribeField(map, 0), QString::fromUtf8(GetParam().underAKilobyte));
    EXPECT_EQ(DescribeField(map, 1), QString::fromUtf8(GetParam().overAKilobyte));
    EXPECT_EQ(DescribeField(map, 2), QString());
}

INSTANTIATE_TEST_SUITE_P(Languages, MapColumnDescription,
                         ::testing::Values(MapLanguage{"English", false, "#259: VARCHAR (1,023 B)", "#259: VARCHAR (1.50 KB)"},
                                           MapLanguage{"German", true, "#259: VARCHAR (1.023 B)", "#259: VARCHAR (1,50 KB)"}),
                         ParamNameOfField());

}  // namespace
