#include "store/StoredText.h"
#include "store/TaggedText.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(StoreTextInBinary("").size(), 20);
}

TEST(StoredText, ReadingToleratesEmptyAndOddArrays)
{
    EXPECT_EQ(LoadTextFromBinary(QByteArray()), "");
    QByteArray odd = utf16le("ab ");
    odd.append('\x41');
    EXPECT_EQ(LoadTextFromBinary(odd), "ab");
    EXPECT_EQ(LoadTextFromBinary(utf16le("  {{EMPTY}}\n")), "");
}

TEST(TaggedText, ElementsEscapeAndReadBack)
{
    EXPECT_EQ(XmlEscape("a&b<c>d\"'"), "a&amp;b&lt;c&gt;d\"'");
    EXPECT_EQ(XmlEscape("&lt;"), "&amp;lt;");
    EXPECT_EQ(XmlElement("SENDER", "x<&>y"), "<SENDER>x&lt;&amp;&gt;y</SENDER>");
    EXPECT_EQ(XmlElementInt("N", -42), "<N>-42</N>");
    EXPECT_EQ(XmlElementULong("U", 4294967295ul), "<U>4294967295</U>");

    const QString values[] = {"x<&>y", "&lt;", "&amp;amp;", "", "a\nb", QString::fromUtf8("ä \xF0\x9F\x98\x80")};
    for (const QString& v : values)
        EXPECT_EQ(XmlGetElement(XmlElement("T", v), "T"), v) << v.toStdString();
    EXPECT_EQ(XmlGetElement(XmlElement("T", "  padded \t"), "T"), "padded");
}

TEST(TaggedText, ReadersFindTheFirstExactTag)
{
    const QString tagged = XmlElement("TNAME10", "ten") + XmlElement("TNAME1", "one") + XmlElement("TNAME1", "again")
        + XmlElement("A", "1");
    EXPECT_EQ(XmlGetElement(tagged, "TNAME1"), "one");
    EXPECT_EQ(XmlGetElement(tagged, "TNAME10"), "ten");
    EXPECT_EQ(XmlGetElement(tagged, "MISSING"), "");
    EXPECT_EQ(XmlGetElement("<A>open only", "A"), "");
    EXPECT_EQ(XmlGetElement("</A>x<A>y", "A"), "");  // closing tag must follow the opening one
    EXPECT_EQ(XmlGetElement("<a>x</a>", "A"), "");    // tags are case-sensitive
}

TEST(TaggedText, NumbersReadAsTheCLibraryDoes)
{
    const struct
    {
        const char* value;
        int asInt;
        unsigned long asULong;
    } cases[] = {
        {"12abc", 12, 12},      {"", 0, 0},           {"  -7 ", -7, static_cast<unsigned long>(-7L)},
        {"+5", 5, 5},           {"abc", 0, 0},        {"99999999999", 2147483647, 99999999999ul},
        {"-99999999999", -2147483647 - 1, static_cast<unsigned long>(-99999999999L)},
        {"&lt;3", 0, 0},  // numbers are not unescaped
    };
    for (const auto& c : cases) {
        const QString tagged = "<N>" + QString::fromLatin1(c.value) + "</N>";
        EXPECT_EQ(XmlGetInt(tagged, "N"), c.asInt) << c.value;
        EXPECT_EQ(XmlGetULong(tagged, "N"), c.asULong) << c.value;
    }
    EXPECT_EQ(XmlGetInt("<M>5</M>", "N"), 0);
    EXPECT_EQ(XmlGetULong("<M>5</M>", "N"), 0u);
}

}  // namespace
