#pragma once

// Shared pieces of the insert tests: a message with every kind of value, a field map built from the
// target table's real columns, and a connection record that points at the target.

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"
#include "engine/CommitGroup.h"
#include "engine/CommitRecord.h"
#include "engine/FieldMap.h"
#include "engine/TargetImporter.h"
#include "engine/ImportMessage.h"
#include "engine/TableColumns.h"
#include "mail/GMimeInit.h"
#include "mail/MailMessage.h"
#include "store/ConfigDatabase.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/CredentialCipher.h"
#include "store/MessageTextHelpers.h"
#include "store/StoredText.h"
#include "support/TempHome.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace insertfixture {

// Values the message carries, one per line of its body.
struct MessageValues
{
    QString quantity = QStringLiteral("42");
    QString amount = QStringLiteral("1.234,56 EUR");
    QString rate = QStringLiteral("0,5");
    QString name = QStringLiteral("Jürgen 😀 Öz");
    QString note = QStringLiteral("Grüße aus Köln 🎉 – ß");
    QString date = QStringLiteral("31.12.2020");
    QString time = QStringLiteral("14:05");
    QString when = QStringLiteral("31.12.2020 14:05:09");
    QString paid = QStringLiteral("ja");
    bool attachment = true;
};

// 1 MiB of every byte value, NUL bytes included.
inline QByteArray attachmentBytes()
{
    QByteArray data(1024 * 1024, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return data;
}

inline QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    for (int i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

inline QByteArray messageBytes(const MessageValues& v)
{
    const QString body = QStringLiteral("Quantity: %1\nAmount: %2\nRate: %3\nName: %4\nNote: %5\nDate: %6\nTime: %7\n"
                                        "When: %8\nPaid: %9\n")
                             .arg(v.quantity, v.amount, v.rate, v.name, v.note, v.date, v.time, v.when, v.paid);
    QByteArray mime = "From: Anna Berg <anna@example.org>\r\nTo: orders@example.org\r\n"
                      "Subject: =?UTF-8?B?" + QStringLiteral("Bestellung Größe 😀").toUtf8().toBase64() + "?=\r\n"
                      "Date: Mon, 7 Dec 2026 10:00:00 +0000\r\nMessage-ID: <order1@example.org>\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n"
                      "--XYZ\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    mime += body.toUtf8().replace("\n", "\r\n");
    if (v.attachment) {
        mime += "\r\n--XYZ\r\nContent-Type: application/octet-stream\r\n"
                "Content-Disposition: attachment; filename=\"daten.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        mime += base64Lines(attachmentBytes());
    } else {
        mime += "\r\n";
    }
    mime += "--XYZ--\r\n";
    return mime;
}

inline MailMessage message(const MessageValues& v = {})
{
    InitMailLibrary();
    Result<MailMessage> parsed = MailMessage::fromBytes(messageBytes(v));
    EXPECT_TRUE(parsed.ok()) << parsed.error().toStdString();
    return parsed.ok() ? parsed.value() : MailMessage();
}

// An 8-bit message in ISO-8859-1 with a NUL in its text body, as old mail programs send it.
inline MailMessage latin1Message()
{
    InitMailLibrary();
    const QByteArray mime = QByteArray("From: a@example.org\r\nSubject: Gr\xFC\xDF" "e\r\nMIME-Version: 1.0\r\n"
                                       "Content-Type: text/plain; charset=iso-8859-1\r\n"
                                       "Content-Transfer-Encoding: 8bit\r\n\r\nName: J\xFCrgen\r\n"
                                       "Note: Stra\xDF" "e")
                             + QByteArray("\0", 1) + " 12\r\n";
    return MailMessage::fromBytes(mime).value();
}

// UTF-8 text with a NUL in the subject and in the text part, as the message holds it (nul "\0") or as an
// IMAP server sends it (nul "\x80"): it stays UTF-8.
inline MailMessage utf8NulMessage(const QByteArray& nul)
{
    InitMailLibrary();
    const QByteArray mime = "From: a@example.org\r\nSubject: Gr\xC3\xBC\xC3\x9F" "e" + nul + " aus K\xC3\xB6ln\r\n"
                            "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                            "Content-Transfer-Encoding: 8bit\r\n\r\nName: J\xC3\xBCrgen\r\nNote: Stra\xC3\x9F" "e" + nul
                            + " 12 \xE2\x82\xAC\r\n";
    return MailMessage::fromBytes(mime).value();
}

// Rules by column name; columns without one keep the defaults (and stay out of the INSERT).
inline std::map<QString, FieldRule> standardRules()
{
    auto text = [](const char* marker) { return FieldRule{FieldMode::Text, QString::fromUtf8(marker), "[ENDOFLINE]", {}, {}}; };
    auto mode = [](int m) { return FieldRule{m, {}, {}, {}, {}}; };
    return {
        {"n_int", text("Quantity:")}, {"n_num", text("Amount:")}, {"n_dbl", text("Rate:")},
        {"s_short", text("Name:")},   {"s_text", text("Note:")},  {"d_date", text("Date:")},
        {"t_time", text("Time:")},    {"ts", text("When:")},      {"b_flag", text("Paid:")},
        {"mime", mode(FieldMode::MimeBytes)},
        {"mime_text", mode(FieldMode::MimeText)},
        {"body", mode(FieldMode::BodyText)},
        {"created", mode(FieldMode::CurrentTime)},
        {"att_name", mode(FieldMode::AttachmentName + 1)},
        {"att_size", mode(FieldMode::AttachmentSize + 1)},
        {"att_type", mode(FieldMode::AttachmentType + 1)},
        {"att_data", mode(FieldMode::AttachmentData + 1)},
        {"att2_data", mode(FieldMode::AttachmentData + 2)},
    };
}

// The FIELDS text of the table's real columns with the rules applied.
inline QString fieldsFor(const QString& connect, const QString& table,
                         const std::map<QString, FieldRule>& rules = standardRules())
{
    const TableColumnsRead read = ReadTargetColumns(connect, table);
    EXPECT_TRUE(read.opened && read.selected) << table.toStdString();
    FieldMap map;
    for (const FieldColumn& column : read.columns) {
        map.AppendColumn(column);
        const auto rule = rules.find(column.name);
        if (rule != rules.end() && column.autoIncrement == 0)
            map.m_fields.back().rule = rule->second;
    }
    return map.Save();
}

// A connection record as the run hands it over (never stored: the record set is not opened).
class ConnectionRecord
{
public:
    ConnectionRecord(const QString& connect, const QString& table, const QString& fields) : m_record(m_db)
    {
        m_record.m_ODBC = StoreTextInBinary(EncryptText(connect));
        m_record.m_TABLE = table;
        m_record.m_FIELDS = StoreTextInBinary(fields);
    }
    const CTAVROLIN_CONNECTS& record() const { return m_record; }

private:
    ConfigDatabase m_db;
    CTAVROLIN_CONNECTS m_record;
};

// The run's log: the settings' activity log.
inline void logToSettings(const QString& line)
{
    appSettings().AddLogLine(line);
}

// The importer a run makes for the connection.
inline TargetSettings targetOf(const QString& connect, const QString& table, const QString& fields)
{
    return TargetSettings::of(ConnectionRecord(connect, table, fields).record(), FieldLocale{}, logToSettings);
}

// Makes the message's row into the group; a failure is logged as a run logs it.
inline bool addRow(TargetImporter& importer, CommitGroup& group, const MailMessage& message)
{
    Result<RowParameters> row = ImportMessage(importer, message, appSettings(), QString());
    if (!row) {
        if (!row.error().isEmpty())
            appSettings().AddLogLine(row.error());
        return false;
    }
    group.add({}, std::move(row).value());
    return true;
}

// One message imported on its own, its refused row logged as a run logs it.
inline bool import(const QString& connect, const QString& table, const QString& fields, const MailMessage& message)
{
    TargetImporter importer(targetOf(connect, table, fields));
    CommitGroup group;
    if (!addRow(importer, group, message))
        return false;
    const CommitGroup::Outcome outcome = importer.commitNow(group, nullptr);
    for (const CommitGroup::Outcome::Refusal& refusal : outcome.refused)
        appSettings().AddLogLine(lang(1420) + QLatin1Char(' ') + FlattenWhitespace(refusal.error) + QStringLiteral(" SQL: ")
                                 + importer.insertSql());
    return outcome.allCommitted(group.size());
}

// The columns 0 to 18 of the full test row (see the SELECTs of the insert tests) after importing message().
inline void expectConvertedRow(const std::vector<SqlValue>& row, const MailMessage& mail, const QString& trueText)
{
    const MessageValues v;
    EXPECT_EQ(row[0].toString(), QStringLiteral("42"));
    EXPECT_EQ(row[1].toString(), QStringLiteral("1234.56"));
    EXPECT_EQ(row[2].toString(), QStringLiteral("0.5"));
    EXPECT_EQ(row[3].toString(), v.name);
    EXPECT_EQ(row[4].toString(), v.note);
    EXPECT_EQ(row[5].toString(), QStringLiteral("2020-12-31"));
    EXPECT_EQ(row[6].toString(), QStringLiteral("14:05:00"));
    EXPECT_EQ(row[7].toString().left(19), QStringLiteral("2020-12-31 14:05:09"));
    EXPECT_EQ(row[8].toString(), trueText);
    EXPECT_EQ(row[9].toByteArray(), messageBytes(v));
    EXPECT_EQ(row[10].toString(), QString::fromUtf8(messageBytes(v)));
    EXPECT_EQ(row[11].toString(), mail.body());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")).match(row[12].toString()).hasMatch());
    EXPECT_EQ(row[13].toString(), QStringLiteral("daten.bin"));
    EXPECT_EQ(row[14].toString(), QStringLiteral("1048576"));
    EXPECT_EQ(row[15].toString(), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(row[16].toByteArray(), attachmentBytes());
    EXPECT_TRUE(row[17].isNull());  // an empty attachment slot
    EXPECT_TRUE(row[18].isNull());  // a column without a rule is not in the INSERT
}

inline void useTestLanguage()
{
    for (int slot : {1420, 1421, 1437, 1451, 1452, 258, 259, 260, 261, 262, 264, 275})
        languageTexts().setText(slot, QStringLiteral("#%1").arg(slot));
}

inline QStringList takeLogLines()
{
    const QStringList lines = appSettings().activityLog().listLines();
    appSettings().activityLog().clearList();
    return lines;
}

inline int rowCount(OdbcConnection& db, const QString& quotedTable)
{
    OdbcStatement statement(db);
    EXPECT_TRUE(statement.execute(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTable).ok());
    EXPECT_TRUE(statement.fetch().valueOr(false));
    return statement.text(1).valueOr(QStringLiteral("-1")).toInt();
}

inline std::vector<SqlValue> queryRow(OdbcConnection& db, const QString& sql, const std::vector<SqlValue::Kind>& kinds)
{
    OdbcStatement statement(db);
    const Status executed = statement.execute(sql);
    EXPECT_TRUE(executed.ok()) << executed.error().toStdString();
    std::vector<SqlValue> values;
    if (!executed.ok() || !statement.fetch().valueOr(false))
        return values;
    for (size_t i = 0; i < kinds.size(); ++i) {
        Result<SqlValue> value = statement.value(static_cast<int>(i + 1), kinds[i]);
        EXPECT_TRUE(value.ok()) << value.error().toStdString();
        values.push_back(value.valueOr(SqlValue()));
    }
    return values;
}

// The MIME text, the body and a field after the NUL of latinMessage(), read back as text.
// The row's MIME text holds the subject line and "Name: Jürgen", its body the note's line, and s_text the note.
inline void expectTextColumns(OdbcConnection& db, const QString& subjectLine, const QString& note)
{
    const std::vector<SqlValue> row =
        queryRow(db, QStringLiteral("SELECT mime_text, body, s_text FROM orders"),
                 {SqlValue::Kind::Text, SqlValue::Kind::Text, SqlValue::Kind::Text});
    ASSERT_EQ(row.size(), 3u);
    EXPECT_TRUE(row[0].toString().contains(subjectLine)) << row[0].toString().toStdString();
    EXPECT_TRUE(row[0].toString().contains(QString::fromUtf8("Name: Jürgen"))) << row[0].toString().toStdString();
    EXPECT_TRUE(row[1].toString().contains("Note: " + note)) << row[1].toString().toStdString();
    EXPECT_EQ(row[2].toString(), note);
}

inline void expectLatin1Texts(OdbcConnection& db)
{
    expectTextColumns(db, QString::fromUtf8("Subject: Grüße\r\n"), QString::fromUtf8("Straße 12"));
}

// Imports utf8NulMessage() with a NUL and with its stand-in; each row keeps its UTF-8 text.
inline void expectUtf8NulTexts(OdbcConnection& db, const QString& connect)
{
    for (const QByteArray& nul : {QByteArray("\0", 1), QByteArray("\x80")}) {
        SCOPED_TRACE(nul.toHex().constData());
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM orders")).ok());
        ASSERT_TRUE(import(connect, QStringLiteral("orders"), fieldsFor(connect, QStringLiteral("orders")), utf8NulMessage(nul)))
            << takeLogLines().join('\n').toStdString();
        expectTextColumns(db, QString::fromUtf8("Subject: Grüße aus Köln\r\n"), QString::fromUtf8("Straße 12 €"));
    }
}

// Imports message() into the orders table and reads its row back with select (the columns 0 to 18 above,
// then the id): one row with the converted values and exact bytes, and no log line. Gives the id as text.
inline QString expectOneConvertedRow(OdbcConnection& db, const QString& connect, const QString& select,
                                     const QString& trueText)
{
    const MailMessage mail = message();
    EXPECT_TRUE(import(connect, QStringLiteral("orders"), fieldsFor(connect, QStringLiteral("orders")), mail))
        << takeLogLines().join('\n').toStdString();
    EXPECT_EQ(rowCount(db, QStringLiteral("orders")), 1);
    using K = SqlValue::Kind;
    const std::vector<SqlValue> row =
        queryRow(db, select,
                 {K::Text, K::Text, K::Text, K::Text, K::Text, K::Text, K::Text, K::Text, K::Text, K::Binary, K::Text,
                  K::Text, K::Text, K::Text, K::Text, K::Text, K::Binary, K::Binary, K::Text, K::Text});
    if (row.size() != 20u) {
        ADD_FAILURE() << "no row read back";
        return QString();
    }
    expectConvertedRow(row, mail, trueText);
    EXPECT_TRUE(takeLogLines().isEmpty());
    return row[19].toString();
}

// Seventeen messages with values of their own, every fifth with the attachment, held and committed
// together (an INSERT of sixteen rows and one of one); each row must hold its own message's values.
inline void expectRowsWrittenTogether(OdbcConnection& db, const QString& connect)
{
    const QString table = QStringLiteral("orders");
    TargetImporter importer(targetOf(connect, table, fieldsFor(connect, table)));
    constexpr int kCount = 17;
    CommitGroup group;
    for (int i = 1; i <= kCount; ++i) {
        MessageValues v;
        v.quantity = QString::number(i);
        v.name = QStringLiteral("Name %1").arg(i);
        v.attachment = i % 5 == 0;
        ASSERT_TRUE(addRow(importer, group, message(v)));
    }
    ASSERT_TRUE(importer.commitNow(group, nullptr).allCommitted(kCount)) << takeLogLines().join('\n').toStdString();
    EXPECT_EQ(rowCount(db, table), kCount);
    using K = SqlValue::Kind;
    for (int i = 1; i <= kCount; ++i) {
        SCOPED_TRACE(i);
        const std::vector<SqlValue> row =
            queryRow(db, QStringLiteral("SELECT s_short, att_data, mime FROM orders WHERE n_int = %1").arg(i),
                     {K::Text, K::Binary, K::Binary});
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(row[0].toString(), QStringLiteral("Name %1").arg(i));
        EXPECT_EQ(row[1].isNull(), i % 5 != 0);
        if (i % 5 == 0) {
            EXPECT_EQ(row[1].toByteArray(), attachmentBytes());
        }
        EXPECT_TRUE(row[2].toByteArray().contains(QStringLiteral("Name %1\r\n").arg(i).toUtf8()));
    }
}

// Records the group's mark and does something to the server between the mark and the commit, or between
// the mark noted first and the prepare.
class MarkTaker : public CommitRecord
{
public:
    explicit MarkTaker(std::function<void()> beforeCommit = [] {}, std::function<void()> beforePrepare = [] {})
        : m_beforeCommit(std::move(beforeCommit)), m_beforePrepare(std::move(beforePrepare))
    {
    }
    Status note(const std::vector<int>&, const QString& commitMark) override
    {
        noted = commitMark;
        m_beforePrepare();
        return Status::success();
    }
    Status prepare(const std::vector<int>&, const QString& commitMark) override
    {
        mark = commitMark;
        m_beforeCommit();
        return Status::success();
    }
    Status confirm() override
    {
        ++confirmed;
        return Status::success();
    }
    void drop() override { ++dropped; }

    QString noted;  // before the transaction was prepared
    QString mark;
    int confirmed = 0;  // the commit was reported done
    int dropped = 0;  // the commit was reported failed

private:
    std::function<void()> m_beforeCommit;
    std::function<void()> m_beforePrepare;
};

// One private server of its kind (PostgresServer, MariadbServer) for a whole suite, and for each test a
// connection to it and the orders table made afresh.
template <typename Server>
class ServerInsert : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<Server>();
        if (!s_server->start())
            s_startError = s_server->error();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_server->isRunning()) << s_startError.toStdString();
        appSettings().change([&](SettingsValues& v) { v.m_bGerman = false; });
        useTestLanguage();
        takeLogLines();
        ASSERT_TRUE(m_db.open(connect()).ok());
        ASSERT_TRUE(m_db.execute(QStringLiteral("DROP TABLE IF EXISTS orders")).ok());
        ASSERT_TRUE(m_db.execute(QString::fromLatin1(ordersTable())).ok());
    }

    virtual QString connect() const = 0;
    virtual const char* ordersTable() const = 0;
    static Server& server() { return *s_server; }

    static inline std::unique_ptr<Server> s_server;
    static inline QString s_startError;
    TempHome m_home;
    OdbcConnection m_db;
};

}  // namespace insertfixture
