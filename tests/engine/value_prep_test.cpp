/*
 * Checks PrepareValues, which takes a field map, one value text per field and the parts of a mail
 * message, and builds one parameter buffer per field. A single test covers defaults, trimming and
 * line ends, attachment slots, the message's texts and bytes, number and time conversion, and a
 * mode the code does not know. FieldMap::Clear is checked at the end on the same map.
 */
#include "app/AppSettings.h"
#include "engine/FieldExtractor.h"
#include "engine/FieldMap.h"
#include "engine/ValuePrep.h"

#include <gtest/gtest.h>

namespace {

class Preparation : public ::testing::Test
{
protected:
    // Sets the German option off on the shared settings before each test, so the result does not
    // hang on what an earlier test left there.
    void SetUp() override { appSettings().change([](SettingsValues& v) { v.m_bGerman = false; }); }

    // Builds one field with column name "c". mode is either a FieldMode value or an attachment
    // base plus a slot number, as used below.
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
    // Slot n reads parts.m_attachments[n - 1]. AttachmentName + 1 gives attachment 0's name,
    // "a\nb.txt". AttachmentSize + 2 gives attachment 1's size, 3.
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
    // One empty value per field to start with; only the fields set below get text.
    for (int i = 0; i < map.fieldCount(); ++i)
        values << QString();
    values[2] = QStringLiteral("   ");
    values[3] = QStringLiteral(" a\nb ");
    // The number comes wrapped in the taken-value markers, with blanks around it. For column type
    // 3, the markers and blanks are dropped and the number converted, giving "1234.5".
    values[12] = kTakenValueStart + QStringLiteral(" 1.234,5 ") + kTakenValueEnd;
    values[13] = QStringLiteral("03/07/2024 14:05:09");
    values[14] = QStringLiteral("kept");
    MessageParts parts;
    parts.m_strMime = QStringLiteral("MIME\ntext");
    // The length argument keeps all 10 bytes, including those after the NUL, which a C-string
    // constructor would cut off.
    parts.m_strMimeAnsi = QByteArray("MIME\0bytes", 10);
    parts.m_strBody = QStringLiteral("body\n");
    parts.m_attachments[0].name = QStringLiteral("a\nb.txt");
    parts.m_attachments[1] = AttachmentSlot{QByteArray(3, 'z'), 3, QStringLiteral("two.bin"),
                                            QStringLiteral("application/octet-stream")};
    // Attachment 0 keeps its name but gets size 0, which field 5 must give back as "0".
    parts.m_attachments[0].size = 0;

    const std::vector<ParameterBuffer> buffers = PrepareValues(map, values, parts);
    // One buffer per field, in the map's order, so the indexes below match the comments on the
    // fields.
    ASSERT_EQ(buffers.size(), map.m_fields.size());
    auto text = [&](size_t i) { return buffers[i].textValue(); };
    EXPECT_EQ(text(0), QStringLiteral("n/a"));
    EXPECT_EQ(text(1), QString());
    // A field with no value and no default gives an empty text buffer, not a null one.
    EXPECT_TRUE(buffers[1].isText());
    // "   " counts as a value: it is trimmed to empty text and the default "n/a" is not used,
    // unlike field 0.
    EXPECT_EQ(text(2), QString());
    // " a\nb " is trimmed and its LF turned into CRLF; field 4's attachment name keeps its bare
    // LF.
    EXPECT_EQ(text(3), QStringLiteral("a\r\nb"));
    EXPECT_EQ(text(4), QStringLiteral("a\nb.txt"));
    EXPECT_EQ(text(5), QStringLiteral("0"));
    EXPECT_EQ(text(6), QStringLiteral("3"));
    EXPECT_EQ(text(7), QStringLiteral("application/octet-stream"));
    // The attachment data field gets a null buffer here, not the bytes of slot 2.
    EXPECT_TRUE(buffers[8].isNull());
    EXPECT_EQ(text(9), QStringLiteral("MIME\ntext"));
    EXPECT_EQ(text(10), QStringLiteral("body\n"));
    EXPECT_EQ(buffers[11].bytesValue(), QByteArray("MIME\0bytes", 10));
    EXPECT_EQ(text(12), QStringLiteral("1234.5"));
    // "03/07/2024" is read month first, giving 7 March, not 3 July.
    EXPECT_EQ(text(13), QStringLiteral("2024-03-07 14:05:09"));  // the time field's month-first form
    EXPECT_EQ(text(14), QStringLiteral("kept"));

    // Clear on the same map must leave no fields.
    map.Clear();
    EXPECT_TRUE(map.m_fields.empty());
}

}  // namespace
