/*
 * Verifies how LanguageTexts reads numbered text lines into its fixed table of slots: which lines
 * fill a slot, how their text is unescaped, which byte encodings are accepted, how an overlong
 * line is split, and how a file load empties old texts and refuses files that are not plain or too
 * large. Every case loads a fresh object through loadFromBytes or LoadLanguageFile and reads slots
 * back through text, which gives an empty string for a slot that is unfilled or out of range.
 */
#include "base/LanguageTexts.h"

#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Encodes text as UTF-16 little-endian, optionally preceded by the two-byte byte-order mark, so
// the loader is tried both with and without the mark.
QByteArray utf16le(const QString& text, bool bom)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    QByteArray bytes = encoder(text);
    return bom ? QByteArray("\xFF\xFE", 2) + bytes : bytes;
}

TEST(LanguageTexts, LineRules)
{
    struct Case
    {
        const char* line;
        int slot;
        QString expected;
    };
    const Case cases[] = {
        {"0012=Twelve", 12, "Twelve"},
        {"12=Two digits", 12, ""},
        {"1600=Beyond", 1599, ""},
        {"1599=Last", 1599, "Last"},
        {"0000=First", 0, "First"},
        {"-001=Negative", 1, ""},
        {"0013=", 13, ""},
        {"0014= ", 14, " "},
        {"0015=Trailing  ", 15, "Trailing  "},
        {"   0016=Leading blanks skipped", 16, "Leading blanks skipped"},
        {"0017=Line\\nbreak", 17, "Line\nbreak"},
        {"0018=Back\\\\slash", 18, "Back\\slash"},
        {"0019=Say \\\"hi\\\"", 19, "Say \"hi\""},
        {"//0020=Comment", 20, ""},
        {"0021 Text without equals", 21, ""},
        {"00022=Equals too late", 22, ""},
        {"0023=a=b", 23, "a=b"},
        {"0024=Visit www.elsewhere.net", 24, LanguageTexts::kInvalidUrlText},
        {"0025=Look at https://www.tavrolin.example/help", 25, "Look at https://www.tavrolin.example/help"},
        {"0026=Run setup.msi", 26, LanguageTexts::kInvalidUrlText},
        {"0027=Mail to someone@example.com", 27, "Mail to someone@example.com"},
        {"0028=Umlaute äöü ß 😀", 28, "Umlaute äöü ß 😀"},
        {"0029=Www. in capitals", 29, "Www. in capitals"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LanguageTexts texts;
        // Each line gets a CRLF ending, and "Trailing  " still comes back without a carriage
        // return, so the parser drops the CR rather than keeping it in the text.
        texts.loadFromBytes(QByteArray(c.line) + "\r\n");
        EXPECT_EQ(texts.text(c.slot), c.expected);
    }
}

TEST(LanguageTexts, LaterLineReplacesEarlier)
{
    LanguageTexts texts;
    texts.loadFromBytes("0100=old\n0100=new\n");
    EXPECT_EQ(texts.text(100), "new");
}

TEST(LanguageTexts, Encodings)
{
    const QString content = QStringLiteral("0001=Grüße\n0002=Zwei\n");
    // The same content as plain UTF-8, UTF-8 with its byte-order mark, and UTF-16LE with and
    // without the mark; no encoding is passed in, so the loader has to tell these apart from the
    // bytes alone.
    const QByteArray variants[] = {
        content.toUtf8(),
        QByteArray("\xEF\xBB\xBF") + content.toUtf8(),
        utf16le(content, true),
        utf16le(content, false),
    };
    for (const QByteArray& bytes : variants) {
        LanguageTexts texts;
        texts.loadFromBytes(bytes);
        EXPECT_EQ(texts.text(1), QStringLiteral("Grüße"));
        EXPECT_EQ(texts.text(2), QStringLiteral("Zwei"));
    }
}

TEST(LanguageTexts, LongLineIsReadInPieces)
{
    // A piece that starts at character 2047 of a line is a line of its own.
    const QByteArray line = "0001=" + QByteArray(2042, 'a') + "0002=tail\n";
    LanguageTexts texts;
    texts.loadFromBytes(line);
    EXPECT_EQ(texts.text(1).size(), 2042);
    EXPECT_EQ(texts.text(2), "tail");
}

TEST(LanguageTexts, FillsAnyOfTheGivenSlots)
{
    LanguageTexts texts;
    // Without digits a slot number reads as 0, so a line of garbage can fill slot 0 and no other.
    texts.loadFromBytes("garb=age\n0012=twelve\n");
    // fillsAny is true when at least one listed slot holds text. The indices -1 and kSlotCount lie
    // outside the table and count as unfilled rather than failing, and an empty list gives false.
    EXPECT_TRUE(texts.fillsAny({3, 12}));
    EXPECT_FALSE(texts.fillsAny({3, 13, -1, LanguageTexts::kSlotCount}));
    EXPECT_FALSE(texts.fillsAny({}));
    EXPECT_EQ(texts.text(0), "age");
}

TEST(LanguageTexts, FileLoadAndOutOfRange)
{
    QTemporaryDir dir;
    LanguageTexts texts;
    // The text set before the first load shows that LoadLanguageFile clears the old texts even
    // when the file cannot be opened.
    texts.setText(5, "stale");
    EXPECT_FALSE(texts.LoadLanguageFile(dir.path() + "/missing.lang"));
    EXPECT_TRUE(texts.text(5).isEmpty());  // emptied before the attempt

    QFile garbage(dir.path() + "/garbage.lang");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray("\x00\xFF\xFE\x12garbage=\n\n\x80\x81", 13));
    garbage.close();
    // Bytes that form no proper text still count as a loaded file, so success here does not depend
    // on the content being readable.
    EXPECT_TRUE(texts.LoadLanguageFile(garbage.fileName()));

    // A link to an endless device and a file far beyond any language file count as damaged.
    ASSERT_TRUE(QFile::link("/dev/zero", dir.path() + "/endless.lang"));
    EXPECT_FALSE(texts.LoadLanguageFile(dir.path() + "/endless.lang"));
    QFile large(dir.path() + "/large.lang");
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    large.write("0005=large\n" + QByteArray(5 * 1024 * 1024, '/'));
    large.close();
    // The 5 MiB file is refused even though its first line is valid, and slot 5 stays empty, so a
    // refused file contributes no text at all.
    EXPECT_FALSE(texts.LoadLanguageFile(large.fileName()));
    EXPECT_TRUE(texts.text(5).isEmpty());

    // Reads out of range, including a huge index, give an empty string instead of reaching past
    // the table.
    EXPECT_TRUE(texts.text(-1).isEmpty());
    EXPECT_TRUE(texts.text(LanguageTexts::kSlotCount).isEmpty());
    EXPECT_TRUE(texts.text(1 << 30).isEmpty());
}

}  // namespace
