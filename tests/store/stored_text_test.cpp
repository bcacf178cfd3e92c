/*
 * Pins the byte form that StoreTextInBinary writes and LoadTextFromBinary reads. The text is
 * trimmed and stored as UTF-16 little-endian with one trailing blank. An empty result is written
 * as the {{EMPTY}} mark, which reads back as empty.
 */
#include "store/StoredText.h"

#include <gtest/gtest.h>

namespace {

// Builds the expected bytes by hand, low byte first for each UTF-16 unit, so the expectation does
// not use the code under test.
QByteArray utf16le(const QString& s)
{
    QByteArray b;
    for (QChar c : s) {
        b.append(static_cast<char>(c.unicode() & 0xFF));
        b.append(static_cast<char>(c.unicode() >> 8));
    }
    return b;
}

TEST(StoredText, BytesAreTheTrimmedUnitsAndOneBlank)
{
    const struct
    {
        QString in;
        QString body;  // what the bytes spell
        QString back;  // what reads back
    } cases[] = {
        {"abc", "abc ", "abc"},
        {"  a b\t\r\n", "a b ", "a b"},
        {"", "{{EMPTY}} ", ""},
        {" \t\n ", "{{EMPTY}} ", ""},
        {"{{EMPTY}}", "{{EMPTY}} ", ""},
        {"{{empty}}", "{{empty}} ", "{{empty}}"},
        {QString::fromUtf8("Grüße \xF0\x9F\x98\x80"), QString::fromUtf8("Grüße \xF0\x9F\x98\x80 "),
         QString::fromUtf8("Grüße \xF0\x9F\x98\x80")},
        {QString::fromUtf8("\xC2\xA0x\xC2\xA0"), QString::fromUtf8("\xC2\xA0x\xC2\xA0 "),
         QString::fromUtf8("\xC2\xA0x\xC2\xA0")},  // no-break spaces are not trimmed
        {QString::fromUtf8("\xE3\x80\x80x"), "x ", "x"},  // ideographic space is
    };
    for (const auto& c : cases) {
        const QByteArray bytes = StoreTextInBinary(c.in);
        EXPECT_EQ(bytes, utf16le(c.body)) << c.in.toStdString();
        EXPECT_EQ(LoadTextFromBinary(bytes), c.back) << c.in.toStdString();
    }
    // '{{EMPTY}} ' is ten units, so the stored form is twenty bytes.
    EXPECT_EQ(StoreTextInBinary("").size(), 20);
}

TEST(StoredText, ReadingToleratesEmptyAndOddArrays)
{
    EXPECT_EQ(LoadTextFromBinary(QByteArray()), "");
    QByteArray odd = utf16le("ab ");
    // A stray final odd byte is ignored on reading.
    odd.append('\x41');
    EXPECT_EQ(LoadTextFromBinary(odd), "ab");
    EXPECT_EQ(LoadTextFromBinary(utf16le("  {{EMPTY}}\n")), "");
}

}  // namespace
