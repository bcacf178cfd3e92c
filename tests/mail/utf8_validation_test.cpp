// GLib headers use "signals" as a name, which Qt defines as a keyword: they come first.
#include <glib.h>

#include "mail/Utf8Validation.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <random>

namespace {

bool libraryValid(const QByteArray& bytes)
{
    return g_utf8_validate(bytes.constData(), bytes.size(), nullptr);
}

struct Utf8Case
{
    const char* name;
    QByteArray bytes;
    bool valid;
};

class Utf8Validation : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8Validation, TellsWellFormedUtf8)
{
    const Utf8Case& c = GetParam();
    ASSERT_EQ(libraryValid(c.bytes), c.valid);
    // Alone, straddling the first eight bytes, and after whole words of ASCII.
    for (const QByteArray& prefix : {QByteArray(), QByteArray("abcdefg"), QByteArray("0123456789abcdef")}) {
        SCOPED_TRACE(prefix.size());
        EXPECT_EQ(IsValidUtf8(prefix + c.bytes), c.valid);
        EXPECT_EQ(IsValidUtf8(prefix + c.bytes + "tail of ascii"), c.valid);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Validation,
    ::testing::Values(Utf8Case{"Empty", QByteArray(), true},
                      Utf8Case{"Ascii", "plain words, sixteen+", true},
                      Utf8Case{"TwoThreeAndFourBytes", "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80", true},
                      Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", true},
                      Utf8Case{"NonCharacter", "\xEF\xBF\xBF", true},
                      Utf8Case{"ByteOrderMark", "\xEF\xBB\xBF" "a", true},
                      Utf8Case{"Nul", QByteArray("a\0b", 3), false},
                      Utf8Case{"NulInAnAsciiWord", QByteArray("abcd\0fgh", 8), false},
                      Utf8Case{"Latin1", "Gr\xFC\xDF" "e", false},
                      Utf8Case{"OverlongTwoBytes", "\xC0\xAF", false},
                      Utf8Case{"OverlongThreeBytes", "\xE0\x9F\xBF", false},
                      Utf8Case{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", false},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", false},
                      Utf8Case{"LeadOfFiveBytes", "\xF8\x88\x80\x80\x80", false},
                      Utf8Case{"LoneContinuation", "\x80", false},
                      Utf8Case{"CutAtTheEnd", "\xE2\x82", false},
                      Utf8Case{"CutBeforeAscii", "\xE2\x82" "a", false}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// Every sequence of up to three bytes, and four-byte ones with the bytes that decide, each alone and across
// the first word: the same answer as the library's.
// NULs and the lone 0x80 an IMAP server sends for one are found in text that is UTF-8 otherwise; any other
// byte that is not UTF-8 makes the text none.
TEST(Utf8Nuls, AreFoundOnlyInOtherwiseUtf8Text)
{
    using Positions = QList<qsizetype>;
    EXPECT_EQ(NulsInUtf8("plain"), std::optional(Positions{}));
    EXPECT_EQ(NulsInUtf8(QByteArray("a\0b\xC3\xA4\x80" "c", 7)), std::optional(Positions{1, 5}));
    EXPECT_EQ(NulsInUtf8(QByteArray("a\0b", 3)), std::optional(Positions{1}));
    EXPECT_EQ(NulsInUtf8("\x80\xC3\x80\x80"), std::optional(Positions{0, 3}));  // the middle one ends "À"
    // In ASCII text the byte is a Windows-1252 euro sign, kept.
    EXPECT_FALSE(NulsInUtf8(QByteArray("Preis: 20 ") + "\x80").has_value());
    EXPECT_FALSE(NulsInUtf8(QByteArray("a\0b\x80" "c", 5)).has_value());
    EXPECT_FALSE(NulsInUtf8("\xFC\x80").has_value());
    EXPECT_FALSE(NulsInUtf8("\x81").has_value());
    EXPECT_FALSE(NulsInUtf8("\xE2\x82").has_value());
    EXPECT_EQ(WithoutPositions("a\x80" "b\x80", {1, 3}), "ab");
    EXPECT_EQ(WithoutPositions("abc", {}), "abc");
}

TEST(Utf8ValidationSweep, AgreesWithTheLibraryOnShortSequences)
{
    const unsigned char deciding[] = {0x00, 0x01, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                      0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xF0, 0xF4, 0xF5, 0xFF};
    int disagreements = 0;
    const auto check = [&](const QByteArray& bytes) {
        for (const QByteArray& text : {bytes, QByteArray("abcdefg") + bytes}) {
            if (IsValidUtf8(text) != libraryValid(text) && ++disagreements <= 5)
                ADD_FAILURE() << "differs on " << text.toHex().constData();
        }
    };
    const auto sequence = [](std::initializer_list<int> values) {
        QByteArray bytes;
        for (int value : values)
            bytes += char(value);
        return bytes;
    };
    for (int a = 0; a < 256; ++a) {
        check(sequence({a}));
        for (int b = 0; b < 256; ++b) {
            check(sequence({a, b}));
            for (unsigned char c : deciding) {
                check(sequence({a, b, c}));
                if (a >= 0xE0) {
                    for (unsigned char d : deciding)
                        check(sequence({a, b, c, d}));
                }
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
}

// Texts of valid characters and stray bytes at every position.
TEST(Utf8ValidationSweep, AgreesWithTheLibraryOnMixedTexts)
{
    const QByteArray pieces[] = {"a", "word ", "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xC3",
                                 "\xE2\x82", "\xFF", QByteArray(1, '\0'), "\xED\xBF\xBF", "\xF4\x90"};
    std::mt19937 random(20261213);  // fixed: a failure repeats
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(0, 30);
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        for (int n = count(random); n > 0; --n)
            text += pieces[piece(random)];
        ASSERT_EQ(IsValidUtf8(text), libraryValid(text)) << text.toHex().constData();
    }
}

}  // namespace
