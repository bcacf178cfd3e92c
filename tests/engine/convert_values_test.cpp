/*
 * Checks how field values become what is bound to database columns. ConvertForSqlType normalises
 * text for each ODBC type. PrepareValues builds one parameter buffer per mapped field from the
 * values, the defaults and the message parts. The byte-size and column-description texts follow
 * the language setting. That setting is global and changed through appSettings(), so each test
 * sets it before relying on separators.
 */
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "engine/FieldColumnText.h"
#include "engine/FieldExtractor.h"
#include "engine/FieldMap.h"
#include "engine/ValueConvert.h"
#include "engine/ValuePrep.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: an ODBC SQL type code, the input text and the text ConvertForSqlType must
// return for it.
struct ConversionCase
{
    int sqlType;
    const char* input;
    const char* expected;
};

// The conversion each target column type gets, by ODBC SQL type code.
const ConversionCase kConversions[] = {
    // NUMERIC, DECIMAL, FLOAT, REAL, DOUBLE
    {3, "1.234,56", "1234.56"}, {3, "1,234.56", "1234.56"}, {3, "1234,56", "1234.56"}, {3, "1234.56", "1234.56"},
    {2, "1.234.567", "1234567"}, {6, "1,234,567", "1234567"}, {8, "-12,5 EUR", "-12.5"}, {7, "12-", "12"},
    {8, "abc", "0"}, {8, "-", "0"}, {8, "", "0"}, {8, "+", "0"}, {8, " +3.5 ", "3.5"}, {2, "1.234.567,8", "1234567.8"},
    // INTEGER, SMALLINT, TINYINT, BIGINT
    {4, "1.999", "1"}, {4, "-0,5", "-0"}, {5, ".5", ""}, {-6, "42", "42"}, {-5, "1.234.567", "1234567"},
    {4, "x", "0"},
    // BIT
    {-7, " ja ", "1"}, {-7, "True", "1"}, {-7, "yes", "1"}, {-7, "1", "1"}, {-7, "on", "0"}, {-7, "Y", "0"},
    {-7, "2", "0"},
    // DATE, TYPE_DATE
    {91, "31.12.2020", "2020-12-31"}, {91, "12/31/2020", "2020-12-31"}, {9, "2020-12-31", "2020-12-31"},
    {91, "2020/12", "1900-01-01"}, {91, "yesterday", "1900-01-01"}, {91, "31.12.20", "0020-12-31"},
    {91, "1.2.19", "0019-02-01"}, {91, "", "1900-01-01"}, {91, "7.3.2024 extra", "2024-03-07"},
    // TIME, TYPE_TIME
    {92, "14:05", "14:05:00"}, {92, "14:05:09", "14:05:09"}, {10, "14", "00:00:00"}, {92, "7:5:3pm", "07:05:03"},
    // TIMESTAMP, TYPE_TIMESTAMP
    {93, "31.12.2020 14:05", "2020-12-31 14:05:00"}, {93, "31.12.2020", "2020-12-31 00:00:00"},
    {11, "14:05", "1900-01-01 14:05:00"}, {93, "12/31/2020 23:59:58", "2020-12-31 23:59:58"},
    {93, "2020-12-31 01:02:03", "2020-12-31 01:02:03"},
    // character, binary, GUID and unknown types pass the text through
    {12, "1.234,56", "1.234,56"}, {-9, " Jürgen ", " Jürgen "}, {-4, "31.12.2020", "31.12.2020"},
    {-11, "abc", "abc"}, {4711, "ja", "ja"},
};

class Conversion : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(Conversion, NormalisesForTheColumnType)
{
    const ConversionCase& c = GetParam();
    // In the table, when both '.' and ',' appear the later one is the decimal mark, so 1.234,56
    // and 1,234.56 both give 1234.56. Repeated dots are thousands marks, trailing text such as EUR
    // is dropped, and text with no digits gives 0. Integer types cut the fraction, so 1.999 gives
    // 1. For BIT, ja, True, yes and 1 give 1 while on, Y and 2 give 0. An unreadable date gives
    // 1900-01-01.
    EXPECT_EQ(ConvertForSqlType(c.sqlType, QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
        << "type " << c.sqlType << " input '" << c.input << "'";
}

// Each table row becomes one test case; a time-only timestamp such as 14:05 gets the date
// 1900-01-01, and a date-only one gets 00:00:00.
INSTANTIATE_TEST_SUITE_P(Table, Conversion, ::testing::ValuesIn(kConversions));

class Preparation : public ::testing::Test
{
protected:
    // Fixes the global language to English, so results do not depend on what an earlier test left
    // set.
    void SetUp() override { appSettings().change([](SettingsValues& v) { v.m_bGerman = false; }); }

    // Builds a map entry for a column named c of the given SQL type, with the given field mode and
    // default value.
    static FieldMapEntry field(int mode, int sqlType, const QString& defaultValue = QString())
    {
        FieldMapEntry f;
        f.column.name = QStringLiteral("c");
        f.column.sqlType = sqlType;
        f.rule.mode = mode;
        f.rule.defaultValue = defaultValue;
        return f;
    }
};

TEST_F(Preparation, BuildsOneBufferPerFieldFromValuesDefaultsAndMessageParts)
{
    FieldMap map;
    // Attachment modes are offset by a one-based slot: AttachmentSize + 1 reads m_attachments[0]
    // and AttachmentSize + 2 reads m_attachments[1], as fields 5 and 6 show with sizes 0 and 3.
    map.m_fields = {
        field(FieldMode::Text, 12, QStringLiteral("n/a")),            // 0 empty value -> default
        field(FieldMode::Text, 12),                                   // 1 empty, no default
        field(FieldMode::Text, 12, QStringLiteral("n/a")),            // 2 blanks only: not the default
        field(FieldMode::Text, -9),                                   // 3 LF -> CRLF
        field(FieldMode::AttachmentName + 1, 12, QStringLiteral("x")),  // 4 name keeps its LF
        field(FieldMode::AttachmentSize + 1, 4),                      // 5 empty slot
        field(FieldMode::AttachmentSize + 2, 4),                      // 6 size of slot 2
        field(FieldMode::AttachmentType + 2, 12),                     // 7
        field(FieldMode::AttachmentData + 2, -4),                     // 8 bound from the parts
        field(FieldMode::MimeText, -10),                              // 9
        field(FieldMode::BodyText, -10),                              // 10
        field(FieldMode::MimeBytes, -4),                              // 11
        field(FieldMode::Text, 3),                                    // 12 annotated number
        field(FieldMode::CurrentTime, 93),                            // 13
        field(7777, 12),                                              // 14 no such mode: its text
    };
    QStringList values;
    for (int i = 0; i < map.fieldCount(); ++i)
        values << QString();
    values[2] = QStringLiteral("   ");
    values[3] = QStringLiteral(" a\nb ");
    // The NUMERIC field still yields 1234.5, so the markers and the blanks around the number are
    // gone before conversion.
    values[12] = kTakenValueStart + QStringLiteral(" 1.234,5 ") + kTakenValueEnd;
    values[13] = QStringLiteral("03/07/2024 14:05:09");
    values[14] = QStringLiteral("kept");
    MessageParts parts;
    parts.m_strMime = QStringLiteral("MIME\ntext");
    // The explicit length keeps the NUL and the bytes after it, which the MIME-bytes field must
    // return unchanged.
    parts.m_strMimeAnsi = QByteArray("MIME\0bytes", 10);
    parts.m_strBody = QStringLiteral("body\n");
    parts.m_attachments[0].name = QStringLiteral("a\nb.txt");
    parts.m_attachments[1] = AttachmentSlot{QByteArray(3, 'z'), 3, QStringLiteral("two.bin"),
                                            QStringLiteral("application/octet-stream")};
    parts.m_attachments[0].size = 0;

    const std::vector<ParameterBuffer> buffers = PrepareValues(map, values, parts);
    ASSERT_EQ(buffers.size(), map.m_fields.size());
    auto text = [&](size_t i) { return buffers[i].textValue(); };
    EXPECT_EQ(text(0), QStringLiteral("n/a"));
    EXPECT_EQ(text(1), QString());
    EXPECT_TRUE(buffers[1].isText());
    // Blanks only are trimmed to empty, but the default n/a is not used here, unlike for field 0.
    EXPECT_EQ(text(2), QString());
    EXPECT_EQ(text(3), QStringLiteral("a\r\nb"));
    EXPECT_EQ(text(4), QStringLiteral("a\nb.txt"));
    EXPECT_EQ(text(5), QStringLiteral("0"));
    EXPECT_EQ(text(6), QStringLiteral("3"));
    EXPECT_EQ(text(7), QStringLiteral("application/octet-stream"));
    EXPECT_TRUE(buffers[8].isNull());
    EXPECT_EQ(text(9), QStringLiteral("MIME\ntext"));
    EXPECT_EQ(text(10), QStringLiteral("body\n"));
    EXPECT_EQ(buffers[11].bytesValue(), QByteArray("MIME\0bytes", 10));
    EXPECT_EQ(text(12), QStringLiteral("1234.5"));
    EXPECT_EQ(text(13), QStringLiteral("2024-03-07 14:05:09"));  // the time field's month-first form
    EXPECT_EQ(text(14), QStringLiteral("kept"));

    map.Clear();
    EXPECT_TRUE(map.m_fields.empty());
}

TEST(ByteSize, FormatsWithUnitsAndTheLanguageSeparators)
{
    struct Case
    {
        uint64_t bytes;
        const char* english;
        const char* german;
    };
    // 1075 / 1024 is 1.0498, shown as 1.04. Amounts under 1024 stay in bytes with the thousands
    // separator. PB is the largest unit, so 1500 times 2^50 bytes prints as 1,500 PB.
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
    for (const Case& c : cases) {
        // The language is switched before each call because FormatByteSize reads the global
        // setting for its separators.
        appSettings().change([&](SettingsValues& v) { v.m_bGerman = false; });
        EXPECT_EQ(FormatByteSize(c.bytes), QString::fromUtf8(c.english)) << c.bytes;
        appSettings().change([&](SettingsValues& v) { v.m_bGerman = true; });
        EXPECT_EQ(FormatByteSize(c.bytes), QString::fromUtf8(c.german)) << c.bytes;
    }
    appSettings().change([&](SettingsValues& v) { v.m_bGerman = true; });
    EXPECT_EQ(FormatUInt64(1234567), QStringLiteral("1.234.567"));
    // The test ends with English set because the language persists across tests; FormatUInt64
    // groups digits in threes, and 123 has no group.
    appSettings().change([&](SettingsValues& v) { v.m_bGerman = false; });
    EXPECT_EQ(FormatUInt64(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(FormatUInt64(123), QStringLiteral("123"));
}

TEST(ColumnDescription, ShowsTypeAndSizeWithoutThePrefix)
{
    appSettings().change([&](SettingsValues& v) { v.m_bGerman = false; });
    // Every text slot used by the descriptions is set to #<slot>, so each expected string shows
    // which slot was chosen, with no dependence on translated text.
    for (int slot : {256, 257, 258, 259, 260, 261, 262, 264, 275})
        languageTexts().setText(slot, QStringLiteral("#%1").arg(slot));
    auto describe = [](int sqlType, uint32_t precision = 0, int scale = 0, int autoIncrement = 0) {
        FieldColumn c;
        c.sqlType = sqlType;
        c.precision = precision;
        c.scale = scale;
        c.autoIncrement = autoIncrement;
        return DescribeField(c);
    };
    EXPECT_EQ(describe(1, 255), QStringLiteral("#259: CHAR (255 B)"));
    // Character and binary types show their size in the byte-size format: 2048 gives 2 KB and
    // 2147483647 gives 2 GB.
    EXPECT_EQ(describe(-9, 2048), QStringLiteral("#259: WVARCHAR (2 KB)"));
    EXPECT_EQ(describe(-4, 2147483647), QStringLiteral("#275: LONGVARBINARY (2 GB)"));
    // NUMERIC and DECIMAL show precision and scale, while DOUBLE, BIT and the time types below
    // show the name alone.
    EXPECT_EQ(describe(2, 12, 2), QStringLiteral("#261: NUMERIC(12,2)"));
    EXPECT_EQ(describe(3, 10, 0), QStringLiteral("#261: DECIMAL(10,0)"));
    EXPECT_EQ(describe(-7), QStringLiteral("#260: BIT"));
    EXPECT_EQ(describe(8), QStringLiteral("#261: DOUBLE"));
    EXPECT_EQ(describe(93, 26), QStringLiteral("#262: TYPE_TIMESTAMP"));
    EXPECT_EQ(describe(101), QStringLiteral("#262: INTERVAL_YEAR"));
    EXPECT_EQ(describe(113), QStringLiteral("#262: INTERVAL_MINUTE_TO_SECOND"));
    // Type -11 gives slot 258 with no name, and an auto-increment column gives slot 264 alone,
    // whatever its type.
    EXPECT_EQ(describe(-11), QStringLiteral("#258"));
    EXPECT_EQ(describe(12, 20, 0, 1), QStringLiteral("#264"));

    FieldColumn nullable;
    nullable.nullable = 1;
    EXPECT_EQ(NullableText(nullable), QStringLiteral("#256"));
    nullable.nullable = 0;
    EXPECT_EQ(NullableText(nullable), QStringLiteral("#257"));
}

}  // namespace
