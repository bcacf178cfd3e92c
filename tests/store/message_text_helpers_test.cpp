/*
 * Checks the message text helpers against fixed input and output pairs: identifier filtering,
 * masking of addresses and subjects, whitespace flattening, and the masks and info line that
 * follow the settings. Table-driven cases go through expectCases, which calls one helper on each
 * input read as UTF-8 and compares the result as a std::string. The settings test works on the
 * shared application settings. It resets them, sets language texts 1429 and 1430, then turns on
 * the anonymize flags one at a time, so each check depends on the state the step before it left.
 */
#include "store/MessageTextHelpers.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char* in;
    const char* out;
};

// Takes a plain function pointer, so each helper must have exactly the signature QString(const
// QString&). The input is streamed with a failure so the failing case is named.
void expectCases(QString (*fn)(const QString&), std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(fn(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(MessageTextHelpers, KeepIdChars)
{
    // The cases show what is kept: ASCII letters, digits, '@' and '.'. Blanks, angle brackets,
    // '+', '-', '_', the umlaut and the tab are all dropped.
    expectCases(KeepIdChars, {{" <abc+def.123@host.example> ", "abcdef.123@host.example"},
                              {"<>+-_!#$%", ""},
                              {"", ""},
                              {"Ab9 ä\t@.", "Ab9@."},
                              {"17.0.4711", "17.0.4711"}});
}

TEST(MessageTextHelpers, MaskAddressText)
{
    // Each word keeps its first two characters and the rest become stars, while '@', '.', blanks
    // and quotes stay in place. 'äöü' gives 'äö*', so the count is in characters, not UTF-8 bytes.
    expectCases(MaskAddressText, {{"john.doe@example.com", "jo**.***@*******.***"},
                                  {"\"John Doe\" <john@example.com>", "\"Jo** ***\" <jo**@*******.***>"},
                                  {"ab", "ab"},
                                  {"", ""},
                                  {"äöü", "äö*"},
                                  {"a\"bc\"de", "a\"bc\"de"}});
}

TEST(MessageTextHelpers, MaskSubjectText)
{
    // The first five non-blank characters are kept and every later non-blank character is starred.
    // In ' a b c d e f ', a to e are kept and only 'f' is starred; in 'Tab\there', T, a, b, h, e
    // fill the five.
    expectCases(MaskSubjectText, {{"Invoice 2024-117", "Invoi** ********"},
                                  {"Hello", "Hello"},
                                  {" a b c d e f ", " a b c d e * "},
                                  {"", ""},
                                  {"Tab\there", "Tab\th***"}});
}

TEST(MessageTextHelpers, FlattenWhitespace)
{
    // Runs of blanks, tabs and newlines become one blank and the ends are trimmed, but a lone '\r'
    // between letters survives.
    expectCases(FlattenWhitespace, {{"[S1000] error\r\nline two\tand\t\tfive     blanks ", "[S1000] error line two and five blanks"},
                                    {"a\n\n\nb", "a b"},
                                    {"  a  ", "a"},
                                    {"a                         b", "a b"},
                                    {"a\rb", "a\rb"},
                                    {"", ""}});
}

TEST(MessageTextHelpers, MasksFollowTheSettings)
{
    AppSettings& s = appSettings();
    s.reset();
    // Giving the labels visible marks shows in the expected lines where each label lands.
    languageTexts().setText(1429, "#1429");
    languageTexts().setText(1430, "#1430");
    EXPECT_EQ(MaskAddress(s, "john@example.com"), "john@example.com");
    EXPECT_EQ(MaskSubject(s, "Invoice 2024"), "Invoice 2024");
    EXPECT_EQ(FormatMessageInfo("john@example.com", "Invoice 2024", s),
              " { #1429 john@example.com #1430 Invoice 2024 }");
    // Only the address flag is on here, so the subject still comes back unmasked.
    s.change([](SettingsValues& v) { v.m_bAnonymizeEmail = true; });
    EXPECT_EQ(MaskAddress(s, "john@example.com"), "jo**@*******.***");
    EXPECT_EQ(MaskSubject(s, "Invoice 2024"), "Invoice 2024");
    s.change([](SettingsValues& v) { v.m_bAnonymizeSubject = true; });
    EXPECT_EQ(FormatMessageInfo("john@example.com", "Invoice 2024", s),
              " { #1429 jo**@*******.*** #1430 Invoi** **** }");
    // A percent sign in a value is data, not format.
    s.reset();
    // A sender of '%s' and a subject of '%d%n' must appear verbatim; passed to a printf-style
    // formatter they would be expanded instead.
    EXPECT_EQ(FormatMessageInfo("%s", "%d%n", s), " { #1429 %s #1430 %d%n }");
    // A 1 MiB subject or sender is cut in the line, with the mark.
    const QString huge(1 << 20, QLatin1Char('s'));
    const QString line = FormatMessageInfo(huge, huge, s);
    // Each value is cut to kLogValueChars, so the line stays under twice that plus room for the
    // labels and the two marks.
    EXPECT_LT(line.size(), 2 * kLogValueChars + 100);
    EXPECT_EQ(line.count(QStringLiteral("more characters]")), 2);
}

}  // namespace
