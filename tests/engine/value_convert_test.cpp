/*
 * Checks ConvertForSqlType against a table of rows, each with an ODBC SQL type code, an input text
 * and the text expected. Every row is run as one parameterised test. A name generator turns the
 * type code and the input into a test name, so that a failure points to its row.
 */
#include "engine/ValueConvert.h"
#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace {

// sqlType is the ODBC code; input and expected are UTF-8 texts, decoded before they are compared.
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
    // Both sides are decoded from UTF-8, so rows with umlauts, such as " Jürgen ", compare as text
    // and not as bytes.
    EXPECT_EQ(ConvertForSqlType(c.sqlType, QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
        << "type " << c.sqlType << " input '" << c.input << "'";
}

// The row's name is the column type and the input with its punctuation spelled out, so that rows which
// differ only in a separator ("1.234,56" and "1,234.56") keep apart.
std::string conversionName(const ::testing::TestParamInfo<ConversionCase>& info)
{
    // Codes not listed keep the default name "Type" plus the number; 4711 becomes "Type4711".
    static const std::pair<int, const char*> kTypes[] = {
        {2, "Numeric"},   {3, "Decimal"},   {4, "Integer"},   {5, "SmallInt"},       {6, "Float"},
        {7, "Real"},      {8, "Double"},    {9, "Date"},      {10, "Time"},          {11, "Timestamp"},
        {12, "VarChar"},  {91, "TypeDate"}, {92, "TypeTime"}, {93, "TypeTimestamp"}, {-4, "LongVarBinary"},
        {-5, "BigInt"},   {-6, "TinyInt"},  {-7, "Bit"},      {-9, "WVarChar"},      {-11, "Guid"},
    };
    // Punctuation that would differ between rows is spelled out as a word between underscores.
    static const std::pair<char, const char*> kMarks[] = {
        {'.', "dot"}, {',', "comma"}, {' ', "blank"}, {'-', "minus"}, {'+', "plus"}, {':', "colon"}, {'/', "slash"},
    };
    std::string name = "Type" + std::to_string(info.param.sqlType);
    // A code listed in kTypes replaces the default name.
    for (const auto& [type, typeName] : kTypes)
        if (type == info.param.sqlType)
            name = typeName;
    std::string input;
    // Each character is copied, except a listed mark, which becomes its word. "1.234,56" turns
    // into "1_dot_234_comma_56", so it stays apart from "1,234.56", which turns into
    // "1_comma_234_dot_56".
    for (const char* p = info.param.input; *p; ++p) {
        std::string piece(1, *p);
        for (const auto& [mark, spelled] : kMarks)
            if (mark == *p)
                piece = std::string("_") + spelled + "_";
        input += piece;
    }
    // An empty input would leave nothing after the type, so it is named "empty": {8, ""} gives
    // "Double_empty".
    return name + "_" + (input.empty() ? std::string("empty") : paramName(input));
}

INSTANTIATE_TEST_SUITE_P(Table, Conversion, ::testing::ValuesIn(kConversions), conversionName);

}  // namespace
