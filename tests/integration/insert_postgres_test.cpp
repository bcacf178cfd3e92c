#include "insert_fixture.h"

#include "support/PostgresServer.h"

#include <QRegularExpression>

using namespace insertfixture;

namespace {

const char* const kOrdersTable =
    "CREATE TABLE orders (id serial PRIMARY KEY, n_int integer, n_num numeric(12,2), n_dbl double precision, "
    "s_short varchar(20), s_text text NOT NULL, d_date date, t_time time, ts timestamp, b_flag boolean, "
    "mime bytea, mime_text text, body text, created varchar(40), att_name varchar(255), att_size integer, "
    "att_type varchar(100), att_data bytea, att2_data bytea, unused text)";

class PostgresInsert : public ServerInsert<PostgresServer>
{
protected:
    // Booleans as SQL_BIT, so that they get the boolean conversion.
    QString connect() const override { return s_server->odbcConnectString(QStringLiteral("BoolsAsChar=0;")); }
    const char* ordersTable() const override { return kOrdersTable; }
};

TEST_F(PostgresInsert, EightBitLatin1TextAndANulLoseNoCharacter)
{
    ASSERT_TRUE(import(connect(), QStringLiteral("orders"), fieldsFor(connect(), QStringLiteral("orders")), latin1Message()))
        << takeLogLines().join('\n').toStdString();
    expectLatin1Texts(m_db);
}

TEST_F(PostgresInsert, Utf8TextWithANulKeepsItsCharacters)
{
    expectUtf8NulTexts(m_db, connect());
}

TEST_F(PostgresInsert, RowsWrittenTogetherEachKeepTheirOwnValues)
{
    expectRowsWrittenTogether(m_db, connect());
}

TEST_F(PostgresInsert, OneMessageGivesOneRowWithTheConvertedValuesAndExactBytes)
{
    const QString id = expectOneConvertedRow(
        m_db, connect(),
        QStringLiteral("SELECT CAST(n_int AS text), CAST(n_num AS text), CAST(n_dbl AS text), s_short, s_text, "
                       "CAST(d_date AS text), CAST(t_time AS text), CAST(ts AS text), CAST(b_flag AS text), mime, "
                       "mime_text, body, created, att_name, CAST(att_size AS text), att_type, att_data, att2_data, "
                       "unused, id FROM orders"),
        QStringLiteral("true"));
    EXPECT_EQ(id, QStringLiteral("1"));
}

TEST_F(PostgresInsert, RejectedValuesAreLoggedWithTheStatementAndTheNextMessageIsStillImported)
{
    const QString fields = fieldsFor(connect(), QStringLiteral("orders"));
    MessageValues tooLong;
    tooLong.name = QStringLiteral("A name of more than twenty characters");
    MessageValues badDate;
    badDate.date = QStringLiteral("31.02.2020");
    for (const MessageValues& bad : {tooLong, badDate}) {
        EXPECT_FALSE(import(connect(), QStringLiteral("orders"), fields, message(bad)));
        const QStringList lines = takeLogLines();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d #1420 \\S.* SQL: INSERT INTO \"orders\" "
                                                      "\\(\"n_int\",.*\\) VALUES \\(\\?,.*\\?\\);$"))
                        .match(lines[0])
                        .hasMatch())
            << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QLatin1Char('\n')));
        EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 0);
    }
    EXPECT_TRUE(import(connect(), QStringLiteral("orders"), fields, message()));
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 1);
}

TEST_F(PostgresInsert, ColumnsQuotedNamesAndMaskedPasswords)
{
    const TableColumnsRead read = ReadTargetColumns(connect(), QStringLiteral("orders"));
    ASSERT_TRUE(read.opened && read.selected);
    ASSERT_EQ(read.columns.size(), 20u);
    std::map<QString, FieldColumn> byName;
    for (const FieldColumn& c : read.columns)
        byName[c.name] = c;
    EXPECT_EQ(byName["id"].autoIncrement, 1);
    EXPECT_EQ(byName["id"].nullable, 0);
    EXPECT_EQ(byName["s_text"].nullable, 0);
    EXPECT_EQ(byName["s_short"].nullable, 1);
    EXPECT_EQ(byName["n_int"].autoIncrement, 0);
    EXPECT_EQ(byName["s_short"].precision, 20u);
    EXPECT_EQ(byName["n_num"].precision, 12u);
    EXPECT_EQ(byName["n_num"].scale, 2);
    const std::map<QString, std::vector<int>> types{
        {"n_int", {4}}, {"n_num", {2, 3}}, {"n_dbl", {6, 8}}, {"s_short", {12, -9}}, {"d_date", {9, 91}},
        {"t_time", {10, 92}}, {"ts", {11, 93}}, {"b_flag", {-7}}, {"mime", {-2, -3, -4}}};
    for (const auto& [name, accepted] : types)
        EXPECT_NE(std::find(accepted.begin(), accepted.end(), byName[name].sqlType), accepted.end())
            << name.toStdString() << " " << byName[name].sqlType;

    // A table whose name holds the quote character.
    ASSERT_TRUE(m_db.execute(QStringLiteral("DROP TABLE IF EXISTS \"we\"\"ird tab\"")).ok());
    ASSERT_TRUE(m_db.execute(QStringLiteral("CREATE TABLE \"we\"\"ird tab\" (id serial, \"s_short \" varchar(20), "
                                            "\"na\"\"me\" text)"))
                    .ok());
    const QString table = QStringLiteral("we\"ird tab");
    std::map<QString, FieldRule> rules = standardRules();
    rules[QStringLiteral("s_short ")] = rules[QStringLiteral("s_short")];
    rules[QStringLiteral("na\"me")] = rules[QStringLiteral("s_text")];
    EXPECT_TRUE(import(connect(), table, fieldsFor(connect(), table, rules), message()))
        << takeLogLines().join('\n').toStdString();
    const std::vector<SqlValue> row =
        queryRow(m_db, QStringLiteral("SELECT \"s_short \", \"na\"\"me\", id FROM \"we\"\"ird tab\""),
                 {SqlValue::Kind::Text, SqlValue::Kind::Text, SqlValue::Kind::Text});
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].toString(), MessageValues().name);
    EXPECT_EQ(row[1].toString(), MessageValues().note);
    EXPECT_EQ(row[2].toString(), QStringLiteral("1"));

    // A target that refuses the login: the line names the connection string with the password masked.
    const QString wrong = s_server->odbcConnectString().replace(QStringLiteral("Database=tavrolin"),
                                                                QStringLiteral("Database=nowhere"));
    EXPECT_FALSE(import(wrong, QStringLiteral("orders"), fieldsFor(connect(), QStringLiteral("orders")), message()));
    const QStringList lines = takeLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" #1437 Driver={PostgreSQL Unicode};"))) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(s_server->password())) << lines[0].toStdString();
    EXPECT_EQ(ReadTableColumns(appSettings(), QString(), QString(), QString()), QString());
}

}  // namespace
