/*
 * formatText fills printf-style conversions from a list of FormatArg values, formatConversions
 * lists the conversion letters a format uses, and BoundedText cuts long text with a count of what
 * was dropped. The damaged-format cases fix that bad input never crashes: missing arguments print
 * as empty, a wrong kind prints as given, and unknown or malformed conversions stay in the text
 * unchanged.
 */
#include "base/TextFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TextFormat, FillsConversions)
{
    struct Case
    {
        QString format;
        std::initializer_list<FormatArg> args;
        QString expected;
    };
    const Case cases[] = {
        {"%0.2d:%0.2d:%0.2d %s", {9, 5, 3, QString("start")}, "09:05:03 start"},
        {"%d %s", {3, QString("imported")}, "3 imported"},
        {"100%% %s", {QString("done")}, "100% done"},
        {"%X%X", {0x1A2Bu, 0xFFu}, "1A2BFF"},
        {"%ld / %lu / %I64d / %lld", {-5, 6u, 7, 8}, "-5 / 6 / 7 / 8"},
        {"%5s|%-5s|", {QString("ab"), QString("cd")}, "   ab|cd   |"},
        {"%.2f", {3.14159}, "3.14"},
        {"%s und %s", {QString("Äpfel"), QString("Öl 😀")}, "Äpfel und Öl 😀"},
        {"%c", {QString("xyz")}, "x"},
        {"%d", {std::numeric_limits<long long>::min()}, "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        EXPECT_EQ(formatText(c.format, c.args), c.expected);
    }
}

TEST(TextFormat, DamagedFormatsNeverCrash)
{
    struct Case
    {
        QString format;
        std::initializer_list<FormatArg> args;
        QString expected;
    };
    const Case cases[] = {
        {"%s %s %s", {QString("one")}, "one  "},                 // too few arguments
        {"%d items", {QString("seven")}, "seven items"},         // wrong kind
        {"%s", {42}, "42"},
        {"%n%p%k", {1}, "%n%p%k"},                               // unknown conversions stay as text
        {"trailing %", {}, "trailing %"},
        {"%999999999999d", {1}, "%999999999999d"},               // absurd width is no conversion
        {"%", {}, "%"},
        {"", {1, 2}, ""},
        {"%.3s", {QString("abcdef")}, "abc"},
        {"%ls", {QString("wide")}, "wide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        EXPECT_EQ(formatText(c.format, c.args), c.expected);
    }
}

TEST(TextFormat, ListsConversions)
{
    EXPECT_EQ(formatConversions("%s Dravik %d.%d.%d %%"), (QStringList{"s", "d", "d", "d"}));
    // Modifiers are not part of the listed letter: %0.2d and %ld both list as d and %I64u as u,
    // while %% lists nothing.
    EXPECT_EQ(formatConversions("%0.2d:%ld %I64u %-5s"), (QStringList{"d", "d", "u", "s"}));
    EXPECT_TRUE(formatConversions("no conversions, 100%%").isEmpty());
}

}  // namespace

TEST(TextFormat, BoundedTextCutsWithAMarkAndKeepsPairsWhole)
{
    EXPECT_EQ(BoundedText("short", 10), "short");
    EXPECT_EQ(BoundedText("exactly10!", 10), "exactly10!");
    // Worked numbers: "eleven char" has 11 characters, the first 10 are kept, and the mark reports
    // 1 more.
    EXPECT_EQ(BoundedText("eleven char", 10), QString::fromUtf8("eleven cha\u2026 [1 more characters]"));
    const QString clef = QString::fromUtf8("\U0001D11E");  // two UTF-16 units
    // A bound of 4 would fall between the two UTF-16 units of the clef, so only "abc" is kept, and
    // the count of 3 covers both clef units and the final d.
    EXPECT_EQ(BoundedText("abc" + clef + "d", 4), QString::fromUtf8("abc\u2026 [3 more characters]"));
    const QString huge(1 << 20, QLatin1Char('x'));
    const QString bounded = BoundedText(huge, 512);
    // The mark adds only a few dozen characters to the 512 kept, hence the limit of 560 for a
    // million-character input.
    EXPECT_LT(bounded.size(), 560);
    EXPECT_TRUE(bounded.endsWith(QStringLiteral("[%1 more characters]").arg((1 << 20) - 512)));
}
