/*
 * Tests the tagged-text helpers. Writing an element escapes &, < and > but leaves quotes alone.
 * Reading takes the first element whose tag matches exactly, then unescapes and trims its value.
 * The number readers parse the raw text: leading digits count, anything after them stops the
 * parse, and too-large values saturate for int.
 */
#include "store/TaggedText.h"

#include <gtest/gtest.h>

namespace {

TEST(TaggedText, ElementsEscapeAndReadBack)
{
    EXPECT_EQ(XmlEscape("a&b<c>d\"'"), "a&amp;b&lt;c&gt;d\"'");
    // An entity already in the text is escaped again, so a round trip returns '&lt;' literally.
    EXPECT_EQ(XmlEscape("&lt;"), "&amp;lt;");
    EXPECT_EQ(XmlElement("SENDER", "x<&>y"), "<SENDER>x&lt;&amp;&gt;y</SENDER>");
    EXPECT_EQ(XmlElementInt("N", -42), "<N>-42</N>");
    EXPECT_EQ(XmlElementULong("U", 4294967295ul), "<U>4294967295</U>");

    const QString values[] = {"x<&>y", "&lt;", "&amp;amp;", "", "a\nb", QString::fromUtf8("ä \xF0\x9F\x98\x80")};
    for (const QString& v : values)
        EXPECT_EQ(XmlGetElement(XmlElement("T", v), "T"), v) << v.toStdString();
    // Read values are trimmed, so padding does not survive a round trip.
    EXPECT_EQ(XmlGetElement(XmlElement("T", "  padded \t"), "T"), "padded");
}

TEST(TaggedText, ReadersFindTheFirstExactTag)
{
    // TNAME10 comes first, so a plain prefix search for TNAME1 would return 'ten'.
    const QString tagged = XmlElement("TNAME10", "ten") + XmlElement("TNAME1", "one") + XmlElement("TNAME1", "again")
        + XmlElement("A", "1");
    EXPECT_EQ(XmlGetElement(tagged, "TNAME1"), "one");
    EXPECT_EQ(XmlGetElement(tagged, "TNAME10"), "ten");
    EXPECT_EQ(XmlGetElement(tagged, "MISSING"), "");
    EXPECT_EQ(XmlGetElement("<A>open only", "A"), "");
    // A closing tag before the opening one does not end the element.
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
    // A missing tag reads as 0.
    EXPECT_EQ(XmlGetInt("<M>5</M>", "N"), 0);
    EXPECT_EQ(XmlGetULong("<M>5</M>", "N"), 0u);
}

}  // namespace
