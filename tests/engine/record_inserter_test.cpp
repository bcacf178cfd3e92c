/*
 * Tests the steps that insert a mail message as a database row. They cover building the INSERT
 * statement with quoted names, deciding which mapped fields take part and choosing parameter sizes
 * from a column's SQL type code. Binding a row is checked while fields that fail are logged. The
 * message's attachments are collected into thirty numbered slots. The field helper builds a map
 * entry with a fixed column name plus the given mode, start marker, default and auto-increment
 * flag.
 */
#include "base/LanguageTexts.h"
#include "db/OdbcConnection.h"
#include "engine/FieldMap.h"
#include "engine/MessageParts.h"
#include "engine/RecordInserter.h"
#include "engine/ValuePrep.h"
#include "mail/GMimeInit.h"
#include "mail/MailMessage.h"

#include <gtest/gtest.h>

namespace {

FieldMapEntry field(int mode, const char* start = "", const char* defaultValue = "", int autoIncrement = 0)
{
    FieldMapEntry f;
    f.column.name = QStringLiteral("c");
    f.column.autoIncrement = autoIncrement;
    f.rule.mode = mode;
    f.rule.startMarker = QString::fromUtf8(start);
    f.rule.defaultValue = QString::fromUtf8(defaultValue);
    return f;
}

TEST(InsertStatement, QuotesNamesWithTheDriversCharacterAndDoublesIt)
{
    // Each name is wrapped in the quote and quotes inside it are doubled, so we"ird table becomes
    // "we""ird table"; a column name loses its leading blanks but keeps its trailing ones.
    EXPECT_EQ(BuildInsertSql(QStringLiteral("\""), QStringLiteral("we\"ird table"),
                             {QStringLiteral("a"), QStringLiteral("  b c "), QStringLiteral("q\"x")}),
              QStringLiteral("INSERT INTO \"we\"\"ird table\" (\"a\",\"b c \",\"q\"\"x\") VALUES (?,?,?);"));
    EXPECT_EQ(BuildInsertSql(QStringLiteral("`"), QStringLiteral("Sheet1$"), {QStringLiteral("Name")}),
              QStringLiteral("INSERT INTO `Sheet1$` (`Name`) VALUES (?);"));
    // An empty column list still gives the whole statement shape, with empty lists.
    EXPECT_EQ(BuildInsertSql(QStringLiteral("\""), QStringLiteral("t"), {}),
              QStringLiteral("INSERT INTO \"t\" () VALUES ();"));
    // A driver without a quote character answers a blank.
    EXPECT_EQ(BuildInsertSql(QStringLiteral(" "), QStringLiteral("t"), {QStringLiteral("a")}),
              QStringLiteral("INSERT INTO t (a) VALUES (?);"));
    // The last argument repeats the placeholder group once per row: three rows of two columns give
    // three (?,?) groups.
    EXPECT_EQ(BuildInsertSql(QStringLiteral("\""), QStringLiteral("t"), {QStringLiteral("a"), QStringLiteral("b")}, 3),
              QStringLiteral("INSERT INTO \"t\" (\"a\",\"b\") VALUES (?,?),(?,?),(?,?);"));
    EXPECT_EQ(QuoteIdentifier(QString(), QStringLiteral("x")), QStringLiteral("x"));
}

TEST(InsertStatement, WhichFieldsTakePart)
{
    struct Case
    {
        FieldMapEntry field;
        bool takesPart;
    };
    // Apart from the auto-increment rows, only mode 1000 with neither a start marker nor a default
    // is left out; a marker of blanks alone still counts as given.
    const Case cases[] = {
        {field(1000), false},
        {field(1000, "Name:"), true},
        {field(1002, "", "default"), true},
        {field(1003, "  "), true},
        {field(1004, "Name:", "", 1), false},
        {field(1001), true},
        {field(1005), true},
        {field(1006), true},
        {field(2000), true},
        {field(3001), true},
        {field(6030), true},
        {field(6030, "", "", 1), false},
        {field(1001, "", "", 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldTakesPart(c.field), c.takesPart) << c.field.rule.mode << " auto " << c.field.column.autoIncrement;
}

TEST(InsertStatement, ParameterSizesFollowTheColumnType)
{
    struct Case
    {
        int sqlType;
        uint64_t size;
        short digits;
    };
    // With precision 20 and scale 3: the first twelve codes take the precision as size, the next
    // two also take the scale as digits, and the next eight take size 0 with the precision as
    // digits. The last six, an unknown code among them, take neither; the code itself always
    // passes through unchanged.
    const Case cases[] = {
        {1, 20, 0}, {12, 20, 0}, {-1, 20, 0}, {-8, 20, 0}, {-9, 20, 0}, {-10, 20, 0},
        {-2, 20, 0}, {-3, 20, 0}, {-4, 20, 0}, {6, 20, 0}, {7, 20, 0}, {8, 20, 0},
        {2, 20, 3}, {3, 20, 3},
        {9, 0, 20}, {10, 0, 20}, {11, 0, 20}, {91, 0, 20}, {92, 0, 20}, {93, 0, 20}, {101, 0, 20}, {113, 0, 20},
        {4, 0, 0}, {5, 0, 0}, {-5, 0, 0}, {-6, 0, 0}, {-7, 0, 0}, {4711, 0, 0},
    };
    for (const Case& c : cases) {
        FieldColumn column;
        column.sqlType = c.sqlType;
        column.precision = 20;
        column.scale = 3;
        const OdbcParamType type = ParameterTypeFor(column);
        EXPECT_EQ(type.sqlType, c.sqlType);
        EXPECT_EQ(type.columnSize, c.size) << c.sqlType;
        EXPECT_EQ(type.decimalDigits, c.digits) << c.sqlType;
    }
    FieldColumn timestamp;
    timestamp.sqlType = 93;
    timestamp.precision = 0x10001A;  // only the low 16 bits are digits
    // 0x10001A keeps only its low part, 0x1A.
    EXPECT_EQ(ParameterTypeFor(timestamp).decimalDigits, 0x1A);
}

TEST(InsertStatement, AFieldThatCannotBeBoundIsLoggedAndBindingGoesOn)
{
    // Registered as # and the slot number, so the log lines can be matched exactly.
    for (int slot : {259, 275, 1421})
        languageTexts().setText(slot, QStringLiteral("#%1").arg(slot));

    FieldMap map;
    map.m_fields = {field(FieldMode::Text, "A:"), field(FieldMode::Text), field(FieldMode::AttachmentData + 1)};
    map.m_fields[0].column = FieldColumn{1, 20, 0, 12, 0, QStringLiteral(" a b")};
    map.m_fields[2].column = FieldColumn{1, 300, 0, -4, 0, QStringLiteral("data")};
    const MessageParts parts;
    // One empty source value for each of the three fields.
    const std::vector<ParameterBuffer> buffers = PrepareValues(map, QStringList{"", "", ""}, parts);
    OdbcConnection closed;  // every bind on it fails
    OdbcStatement statement(closed);
    QStringList lines;
    BindRow(statement, map, CollectRowParameters(map, {1, 0, 2}, buffers, parts), 0,
            [&lines](const QString& line) { lines << line; });

    // Two lines, for fields 0 and 2: the second one proves binding went on after the first
    // failure.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    // The column name is logged as stored, leading blank included, followed by the type's text
    // slot, its name and its byte size.
    EXPECT_EQ(lines[0], QStringLiteral("#1421 FIELD:  a b TYPE: #259: VARCHAR (20 B)"));
    EXPECT_EQ(lines[1], QStringLiteral("#1421 FIELD: data TYPE: #275: LONGVARBINARY (300 B)"));
}

TEST(InsertStatement, QualifyingAttachmentsFillThirtySlotsInMessageOrder)
{
    MessageParts parts;
    // An attachment is refused when its name, its type or its data is empty.
    EXPECT_FALSE(parts.addAttachment(QString(), QStringLiteral("text/plain"), "x"));
    EXPECT_FALSE(parts.addAttachment(QStringLiteral("a.txt"), QString(), "x"));
    EXPECT_FALSE(parts.addAttachment(QStringLiteral("a.txt"), QStringLiteral("text/plain"), QByteArray()));
    for (int i = 1; i <= 31; ++i) {
        // i zero bytes followed by i's digits give each attachment its own data; number 30 holds
        // 32 bytes.
        const QByteArray data = QByteArray(i, '\0') + QByteArray::number(i);
        EXPECT_EQ(parts.addAttachment(QStringLiteral("f%1.bin").arg(i), QStringLiteral("application/x-%1").arg(i), data),
                  i <= 30);
    }
    EXPECT_EQ(parts.slot(1)->name, QStringLiteral("f1.bin"));
    EXPECT_EQ(parts.slot(30)->type, QStringLiteral("application/x-30"));
    EXPECT_EQ(parts.slot(30)->size, 32u);
    EXPECT_EQ(parts.slot(30)->data, QByteArray(30, '\0') + "30");
    // Slots are numbered 1 to 30; 0 and 31 give null.
    EXPECT_EQ(parts.slot(0), nullptr);
    EXPECT_EQ(parts.slot(31), nullptr);
    // Clearing empties the slots but keeps them addressable.
    parts.clearAttachments();
    EXPECT_TRUE(parts.slot(1)->name.isEmpty());
    EXPECT_EQ(parts.slot(1)->size, 0u);
}

TEST(InsertStatement, MessagePartsTakeSourceBodyAndTheQualifyingAttachments)
{
    // The mail library must be set up before a message is parsed.
    InitMailLibrary();
    QByteArray mime = "From: a@example.org\r\nSubject: parts\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
                      "--B\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nthe body\r\n";
    auto attachment = [](const QByteArray& name, const QByteArray& data) {
        QByteArray part = "--B\r\nContent-Type: application/x-test\r\nContent-Disposition: attachment";
        if (!name.isEmpty())
            part += "; filename=\"" + name + "\"";
        return part + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + data.toBase64() + "\r\n";
    };
    // The nameless and the empty attachments come first and must not take slots, so f1.bin still
    // lands in slot 1.
    mime += attachment("", "no name");
    mime += attachment("empty.bin", "");
    for (int i = 1; i <= 31; ++i)
        mime += attachment("f" + QByteArray::number(i) + ".bin", QByteArray(i, '\0') + QByteArray::number(i));
    mime += "--B--\r\n";
    const Result<MailMessage> message = MailMessage::fromBytes(mime);
    ASSERT_TRUE(message.ok());

    const MessageParts parts = LoadMessageParts(message.value());
    // The raw MIME is kept both as bytes and as text decoded from UTF-8.
    EXPECT_EQ(parts.m_strMimeAnsi, mime);
    EXPECT_EQ(parts.m_strMime, QString::fromUtf8(mime));
    // startsWith allows line ends after the body text.
    EXPECT_TRUE(parts.m_strBody.startsWith(QStringLiteral("the body")));
    // Only f1.bin to f30.bin fill slots, each with its data and a size equal to that data's
    // length.
    for (int k = 1; k <= 30; ++k) {
        const AttachmentSlot* slot = parts.slot(k);
        EXPECT_EQ(slot->name, QStringLiteral("f%1.bin").arg(k));
        EXPECT_EQ(slot->type, QStringLiteral("application/x-test"));
        EXPECT_EQ(slot->data, QByteArray(k, '\0') + QByteArray::number(k));
        EXPECT_EQ(slot->size, static_cast<uint32_t>(slot->data.size()));
    }
}

}  // namespace
