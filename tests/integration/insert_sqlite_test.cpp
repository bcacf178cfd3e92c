/*
 * Runs the import path against a real SQLite file reached through ODBC. Each test starts from a
 * fresh orders table in its own temporary home, imports sample messages through the fixture
 * helpers and reads the rows back over the fixture's own connection. Beyond the values written,
 * the tests check what is logged when a row or a connection fails, that a run keeps one target
 * connection and commits rows in groups, that quoted table and column names survive, how the
 * target's columns are read, and when a stored field map is rewritten.
 */
#include "insert_fixture.h"

#include "engine/ColumnSync.h"
#include "engine/EngineOptions.h"
#include "store/ConnectionFields.h"
#include "support/TempHome.h"

#include <QRegularExpression>

#include <memory>

using namespace insertfixture;

namespace {

// Twenty columns, one for each kind of value the import converts. s_short has a CHECK of at most
// 20 characters, so a longer name is refused by the target itself, and s_text is NOT NULL. The
// column tests below count on this order: id comes first and s_short fifth.
const char* const kOrdersTable =
    "CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, n_int INTEGER, n_num NUMERIC(12,2), "
    "n_dbl DOUBLE, s_short VARCHAR(20) CHECK (length(s_short) <= 20), s_text TEXT NOT NULL, d_date DATE, "
    "t_time TIME, ts TIMESTAMP, b_flag BOOLEAN, mime BLOB, mime_text TEXT, body TEXT, created VARCHAR(40), "
    "att_name VARCHAR(255), att_size INTEGER, att_type VARCHAR(100), att_data BLOB, att2_data BLOB, unused TEXT)";

// Each test gets its own temporary home and database file; m_db is a separate connection used to
// set up and inspect the target, while the code under test opens its own from connect().
class SqliteInsert : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // English texts and the test language fix the wording of logged lines, which the log
        // patterns below match.
        appSettings().change([&](SettingsValues& v) { v.m_bGerman = false; });
        useTestLanguage();
        // Drains log lines left by earlier tests, so each test checks only the lines it produced
        // itself.
        takeLogLines();
        m_path = m_home.path() + QStringLiteral("/target.db");
        // Unlike connect(), this connect string has no NoCreat, so this open is the one that
        // brings the database file into being before any import needs it.
        ASSERT_TRUE(m_db.open(QStringLiteral("Driver={SQLite3};Database=") + m_path).ok());
        ASSERT_TRUE(m_db.execute(QString::fromLatin1(kOrdersTable)).ok());
    }

    // The target as a user would name it: the file must exist.
    QString connect() const { return QStringLiteral("Driver={SQLite3};Database=") + m_path + QStringLiteral(";NoCreat=1"); }

    // Declared before m_db, so the connection is destroyed before the temporary home is removed.
    TempHome m_home;
    QString m_path;
    OdbcConnection m_db;
};

TEST_F(SqliteInsert, EightBitLatin1TextAndANulLoseNoCharacter)
{
    // The fields are read from the target's own columns; if the import fails, the drained log
    // lines are printed to show why.
    ASSERT_TRUE(import(connect(), QStringLiteral("orders"), fieldsFor(connect(), QStringLiteral("orders")), latin1Message()))
        << takeLogLines().join('\n').toStdString();
    expectLatin1Texts(m_db);
}

TEST_F(SqliteInsert, Utf8TextWithANulKeepsItsCharacters)
{
    expectUtf8NulTexts(m_db, connect());
}

TEST_F(SqliteInsert, RowsWrittenTogetherEachKeepTheirOwnValues)
{
    expectRowsWrittenTogether(m_db, connect());
}

TEST_F(SqliteInsert, OneMessageGivesOneRowWithTheConvertedValuesAndExactBytes)
{
    // Numeric and boolean columns are cast to text, so the helper compares strings and not the
    // driver's number forms; id is selected last.
    const QString id = expectOneConvertedRow(
        m_db, connect(),
        QStringLiteral("SELECT CAST(n_int AS VARCHAR(40)), CAST(n_num AS VARCHAR(40)), CAST(n_dbl AS VARCHAR(40)), "
                       "s_short, s_text, d_date, t_time, ts, CAST(b_flag AS VARCHAR(10)), mime, mime_text, body, "
                       "created, att_name, CAST(att_size AS VARCHAR(20)), att_type, att_data, att2_data, unused, id "
                       "FROM orders"),
        QStringLiteral("1"));
    EXPECT_FALSE(id.isEmpty());
}

TEST_F(SqliteInsert, ARejectedValueIsLoggedWithTheStatementAndTheNextMessageIsStillImported)
{
    const QString fields = fieldsFor(connect(), QStringLiteral("orders"));
    MessageValues tooLong;
    // This name has 37 characters, past the CHECK limit of 20 on s_short, so the target refuses
    // the insert.
    tooLong.name = QStringLiteral("A name of more than twenty characters");
    EXPECT_FALSE(import(connect(), QStringLiteral("orders"), fields, message(tooLong)));
    const QStringList lines = takeLogLines();
    // A refused row gives exactly one log line.
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    // The line starts with a time of day and the log code, carries the driver's CHECK text, and
    // ends with the INSERT using quoted table and column names and ? placeholders.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d #1420 .*CHECK.* SQL: INSERT INTO \"orders\" "
                                                  "\\(\"n_int\",.*\\) VALUES \\(\\?,.*\\?\\);$"))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    // Statement and error stay on a single line.
    EXPECT_FALSE(lines[0].contains(QLatin1Char('\n')));
    // Nothing of the refused message reaches the table.
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 0);

    // The same field list imports a valid message right after, so a refusal leaves nothing behind
    // that blocks the next message.
    EXPECT_TRUE(import(connect(), QStringLiteral("orders"), fields, message()));
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 1);
}

// A group's rows are written together at its commit over the connection the run keeps open; rows the
// target refuses together are written again each alone, so that only the refused one fails.
TEST_F(SqliteInsert, ARunKeepsTheTargetOpenAndCommitsAGroupTogetherOrEachRowAlone)
{
    const QString fields = fieldsFor(connect(), QStringLiteral("orders"));
    // One importer serves both groups; its connection is opened at the first row and kept.
    TargetImporter importer(targetOf(connect(), QStringLiteral("orders"), fields));
    CommitGroup first;
    EXPECT_TRUE(addRow(importer, first, message()));
    EXPECT_TRUE(importer.connection().isOpen());  // kept for the next message
    const void* handle = importer.connection().handle();
    EXPECT_TRUE(addRow(importer, first, message()));
    EXPECT_EQ(importer.connection().handle(), handle);  // the same connection, not a new one
    // Added rows stay unwritten until their group is committed.
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 0);
    EXPECT_TRUE(importer.commitNow(first, nullptr).allCommitted(2));
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 2);

    CommitGroup second;
    EXPECT_TRUE(addRow(importer, second, message()));
    MessageValues tooLong;
    tooLong.name = QStringLiteral("A name of more than twenty characters");
    // addRow accepts the row; the CHECK only fires when the group is written at commit.
    EXPECT_TRUE(addRow(importer, second, message(tooLong)));  // refused when written
    EXPECT_TRUE(addRow(importer, second, message()));
    const CommitGroup::Outcome outcome = importer.commitNow(second, nullptr);
    // Members are named by their index in the group: 0 and 2 went in, and 1 was refused when
    // written alone.
    EXPECT_EQ(outcome.committed, (std::vector<size_t>{0, 2}));
    ASSERT_EQ(outcome.refused.size(), 1u);
    EXPECT_EQ(outcome.refused[0].member, 1u);
    // rest reports no failure apart from the refused member.
    EXPECT_TRUE(outcome.rest.ok());
    EXPECT_TRUE(importer.connection().isOpen());  // a refused row leaves the connection as it was
    EXPECT_EQ(importer.connection().handle(), handle);
    // Two rows from each group: 2 + 2 = 4.
    EXPECT_EQ(rowCount(m_db, QStringLiteral("orders")), 4);
}

TEST_F(SqliteInsert, ATableNameWithAQuoteIsQuotedAndAPasswordIsNeverLogged)
{
    // The table name holds a quote and a space, one column name ends in a space and another holds
    // a quote; each quote is doubled inside SQL quoting.
    ASSERT_TRUE(m_db.execute(QStringLiteral("CREATE TABLE \"we\"\"ird tab\" (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                            "\"s_short \" VARCHAR(20), \"na\"\"me\" TEXT)"))
                    .ok());
    const QString table = QStringLiteral("we\"ird tab");
    // Rules are keyed by column name, so the odd names get copies of the rules for s_short and
    // s_text.
    std::map<QString, FieldRule> rules = standardRules();
    rules[QStringLiteral("s_short ")] = rules[QStringLiteral("s_short")];
    rules[QStringLiteral("na\"me")] = rules[QStringLiteral("s_text")];
    EXPECT_TRUE(import(connect(), table, fieldsFor(connect(), table, rules), message()))
        << takeLogLines().join('\n').toStdString();
    const std::vector<SqlValue> row =
        queryRow(m_db, QStringLiteral("SELECT \"s_short \", \"na\"\"me\" FROM \"we\"\"ird tab\""),
                 {SqlValue::Kind::Text, SqlValue::Kind::Text});
    ASSERT_EQ(row.size(), 2u);
    // The message's name and note land in the two odd columns, so the table and column names were
    // quoted right in the INSERT.
    EXPECT_EQ(row[0].toString(), MessageValues().name);
    EXPECT_EQ(row[1].toString(), MessageValues().note);

    // A directory that does not exist, NoCreat and a password in the connect string: the open must
    // fail.
    const QString missing = QStringLiteral("Driver={SQLite3};Database=") + m_home.path()
                            + QStringLiteral("/none/missing.db;NoCreat=1;PWD=hunter2;");
    // The fields still come from the real target; only the connect string differs.
    EXPECT_FALSE(import(missing, QStringLiteral("orders"), fieldsFor(connect(), QStringLiteral("orders")), message()));
    const QStringList lines = takeLogLines();
    // Exactly one log line, with the connect string but without the password.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" #1437 Driver={SQLite3};Database="))) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("hunter2"))) << lines[0].toStdString();
}

TEST_F(SqliteInsert, ColumnsAreReadWithTypeSizeNullabilityAndAutoIncrement)
{
    ASSERT_TRUE(m_db.execute(QStringLiteral("INSERT INTO orders (s_text) VALUES ('x')")).ok());
    const TableColumnsRead read = ReadTargetColumns(connect(), QStringLiteral("orders"));
    ASSERT_TRUE(read.opened && read.selected);
    // One entry per column of orders, in table order, with id first.
    ASSERT_EQ(read.columns.size(), 20u);
    std::map<QString, FieldColumn> byName;
    for (const FieldColumn& c : read.columns)
        byName[c.name] = c;
    EXPECT_EQ(read.columns.front().name, QStringLiteral("id"));
    // Only id is reported as auto-increment.
    EXPECT_EQ(byName["id"].autoIncrement, 1);
    EXPECT_EQ(byName["n_int"].autoIncrement, 0);
    // This driver reports every column nullable and NUMERIC as DOUBLE without its scale.
    EXPECT_EQ(byName["s_short"].nullable, 1);
    // Precision carries the declared length: 20 for VARCHAR(20), 12 for NUMERIC(12,2).
    EXPECT_EQ(byName["s_short"].precision, 20u);
    EXPECT_EQ(byName["n_num"].precision, 12u);
    // A driver may report one of several ODBC type codes for one kind of column, so each name
    // lists every code it may give.
    const std::map<QString, std::vector<int>> types{
        {"n_int", {4}}, {"n_num", {2, 3, 8}}, {"n_dbl", {8}}, {"s_short", {12, -9}}, {"d_date", {9, 91}},
        {"t_time", {10, 92}}, {"ts", {11, 93}}, {"b_flag", {-7}}, {"mime", {-2, -3, -4}}};
    for (const auto& [name, accepted] : types)
        EXPECT_NE(std::find(accepted.begin(), accepted.end(), byName[name].sqlType), accepted.end())
            << name.toStdString() << " " << byName[name].sqlType;

    // With a missing table the file still opens, but the select fails.
    const TableColumnsRead noTable = ReadTargetColumns(connect(), QStringLiteral("no_such_table"));
    EXPECT_TRUE(noTable.opened);
    EXPECT_FALSE(noTable.selected);
    // For a missing table the text form holds a field count of zero; when the file itself cannot
    // be opened, the result is empty.
    EXPECT_EQ(ReadTableColumns(appSettings(), connect(), QStringLiteral("no_such_table"), QString()),
              QStringLiteral("<TAVROLIN_NOF>0</TAVROLIN_NOF>"));
    EXPECT_EQ(ReadTableColumns(appSettings(), QStringLiteral("Driver={SQLite3};Database=/nonexistent/x.db;NoCreat=1"),
                               QStringLiteral("no_such_table"), QString()),
              QString());
}

TEST_F(SqliteInsert, RefreshRewritesFieldsOnlyWhenTheTableChanged)
{
    // A config database file in the temporary home holds the connection record whose FIELDS text
    // is refreshed.
    ConfigDatabase config;
    const QString configPath = m_home.path() + QStringLiteral("/tavrolin.db");
    ASSERT_TRUE(CreateConfigDatabaseFile(configPath));
    config.setConnectString(ConfigConnectString(QStringLiteral("SQLite3"), configPath));
    ASSERT_TRUE(config.open());
    ASSERT_TRUE(config.createTables().ok());
    int id = 0;
    {
        CTAVROLIN_CONNECTS record(config);
        ASSERT_TRUE(record.Open().ok());
        ASSERT_TRUE(record.AddNew().ok());
        record.m_NAME = QStringLiteral("orders");
        ASSERT_TRUE(record.Update().ok());
        // The record's id, set by Update, names the connection in every call below.
        id = record.m_ID;
    }
    ASSERT_GT(id, 0);
    // Whether FIELDS was rewritten; a target that cannot be read fails with the driver's text.
    const auto refresh = [&] {
        // true means FIELDS was rewritten; a refresh that fails also fails the test here.
        const Result<bool> refreshed = RefreshConnectionFields(EngineOptions::of(appSettings()), logToSettings, id, config);
        EXPECT_TRUE(refreshed.ok()) << refreshed.error().toStdString();
        return refreshed.valueOr(false);
    };
    const auto refreshError = [&] {
        // Returns only the error text, for the cases that are meant to fail.
        return RefreshConnectionFields(EngineOptions::of(appSettings()), logToSettings, id, config).error();
    };
    // Never written: left alone.
    EXPECT_TRUE(SetConnectionOdbc(id, connect(), config).ok());
    EXPECT_TRUE(SetConnectionTable(id, QStringLiteral("orders"), config).ok());
    // With FIELDS empty, refresh writes nothing and reports false.
    EXPECT_FALSE(refresh());
    EXPECT_EQ(GetConnectionFields(id, config), QString());

    // A stored map with a rule on a kept column and on a dropped one.
    FieldMap stored;
    // The stored name has a trailing space, yet the refresh below matches it to s_short and keeps
    // its rule.
    FieldColumn kept{0, 5, 0, 12, 0, QStringLiteral("s_short ")};
    FieldColumn gone{0, 5, 0, 12, 0, QStringLiteral("gone")};
    stored.AppendColumn(kept);
    stored.AppendColumn(gone);
    stored.m_fields[0].rule.startMarker = QStringLiteral("Name:");
    stored.m_fields[1].rule.startMarker = QStringLiteral("Gone:");
    EXPECT_TRUE(SetConnectionFields(id, stored.Save(), config).ok());

    EXPECT_TRUE(refresh());
    FieldMap refreshed;
    refreshed.Load(GetConnectionFields(id, config));
    // After refresh, the map holds all 20 columns of orders instead of the two stored ones.
    ASSERT_EQ(refreshed.fieldCount(), 20);
    EXPECT_EQ(refreshed.m_fields[4].column.name, QStringLiteral("s_short"));
    EXPECT_EQ(refreshed.m_fields[4].column.precision, 20u);
    EXPECT_EQ(refreshed.m_fields[4].rule.startMarker, QStringLiteral("Name:"));
    // In the saved text, field 0 is id, marked auto-increment, with empty start and end markers.
    EXPECT_TRUE(GetConnectionFields(id, config).contains(QStringLiteral("<TAUTO0>1</TAUTO0><TNAME0>id</TNAME0>"
                                                                        "<SMODE0>0</SMODE0><SNAME0></SNAME0>"
                                                                        "<SEND0></SEND0>")));
    // Columns absent from the stored map get default rules; here the end marker of n_int.
    EXPECT_EQ(refreshed.m_fields[1].rule.endMarker, QStringLiteral("[ENDOFLINE]"));
    // The rule of the dropped column is gone.
    EXPECT_FALSE(GetConnectionFields(id, config).contains(QStringLiteral("Gone:")));

    // Unchanged: nothing is written.
    const QString once = GetConnectionFields(id, config);
    // A second refresh against the same table returns false and leaves the text unchanged.
    EXPECT_FALSE(refresh());
    EXPECT_EQ(GetConnectionFields(id, config), once);

    // A new column appears with the defaults.
    ASSERT_TRUE(m_db.execute(QStringLiteral("ALTER TABLE orders ADD COLUMN added VARCHAR(30)")).ok());
    EXPECT_TRUE(refresh());
    refreshed.Load(GetConnectionFields(id, config));
    // Twenty-one fields: the new column is appended last with the default rule mode.
    ASSERT_EQ(refreshed.fieldCount(), 21);
    EXPECT_EQ(refreshed.m_fields[20].column.name, QStringLiteral("added"));
    EXPECT_EQ(refreshed.m_fields[20].rule.mode, 1000);
    EXPECT_EQ(refreshed.m_fields[4].rule.startMarker, QStringLiteral("Name:"));

    // An unreachable target or a missing table leaves FIELDS as it is.
    const QString before = GetConnectionFields(id, config);
    EXPECT_TRUE(SetConnectionTable(id, QStringLiteral("no_such_table"), config).ok());
    // The driver's error names the missing table.
    EXPECT_TRUE(refreshError().contains(QStringLiteral("no_such_table"))) << refreshError().toStdString();
    EXPECT_TRUE(SetConnectionTable(id, QStringLiteral("orders"), config).ok());
    EXPECT_TRUE(
        SetConnectionOdbc(id, QStringLiteral("Driver={SQLite3};Database=/nonexistent/x.db;NoCreat=1"), config).ok());
    // For an unopenable file, the error carries the driver's [SQLite] prefix.
    EXPECT_TRUE(refreshError().contains(QStringLiteral("[SQLite]"))) << refreshError().toStdString();
    EXPECT_EQ(GetConnectionFields(id, config), before);
    // Neither failure wrote a log line; both came back as returned errors.
    EXPECT_TRUE(takeLogLines().isEmpty());
}

}  // namespace
