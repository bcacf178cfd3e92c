/*
 * OdbcConnection and OdbcStatement are run against a private PostgreSQL server that the suite
 * starts once and shares across its tests. Each test opens its own connection in SetUp and drops
 * table t first, so no test sees another's rows. The cases check that every SqlValue kind, NULL
 * included, round-trips through bound parameters, that identifier quoting and the column and table
 * catalogues work, and that a failed login keeps the wrong password out of its error text.
 */
#include "db/ConnectionStringMask.h"
#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"

#include "support/PostgresServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One private server for the suite: starting a cluster is the slow part.
class OdbcPostgresTest : public ::testing::Test
{
protected:
    // A failed start is not fatal here: the message is kept so that each test's SetUp fails with
    // it instead of running against a server that is not there.
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<PostgresServer>();
        if (!s_server->start())
            s_error = s_server->error();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_server && s_server->isRunning()) << s_error.toStdString();
        // The first member of the braced options is the read-only request, false here and true for
        // the reader in CatalogueAndQuoting.
        const Status status = m_db.open(s_server->odbcConnectString(), {false, 10, 30});
        ASSERT_TRUE(status.ok()) << status.error().toStdString();
        // The table is dropped here rather than in a teardown, so this also clears whatever an
        // earlier failed test left behind on the shared server.
        ASSERT_TRUE(m_db.execute("DROP TABLE IF EXISTS t").ok());
    }

    void exec(const QString& sql, const std::vector<SqlValue>& values = {})
    {
        OdbcStatement st(m_db);
        const Status status = st.execute(sql, values);
        ASSERT_TRUE(status.ok()) << status.error().toStdString();
    }

    static inline std::unique_ptr<PostgresServer> s_server;
    static inline QString s_error;
    OdbcConnection m_db;
};

// Fills size bytes with (i*13) mod 256; since 13 and 256 share no factor, every byte value from 0
// to 255 appears, NUL included, and a shifted or cut blob compares unequal.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13) % 256);
    return bytes;
}

TEST_F(OdbcPostgresTest, EveryKindRoundTripsIncludingNull)
{
    exec("CREATE TABLE t (id SERIAL PRIMARY KEY, txt TEXT, vc VARCHAR(50), n INTEGER, big BIGINT,"
         " d DOUBLE PRECISION, ts TIMESTAMP, b BYTEA)");
    // The text holds quote marks, a backslash, a semicolon, non-ASCII letters and a four-byte
    // UTF-8 character, then 20000 more characters, so escaping, surrogate pairs and long text are
    // all exercised in one value.
    const QString text = QString::fromUtf8("Grüße \xF0\x9F\x98\x80 'q' \"d\" \\ ;") + QString(20000, QChar('x'));
    const QString shortText = QString::fromUtf8("Ölkännchen \xF0\x9F\x8D\xB5");
    const QDateTime when(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::LocalTime);
    const QByteArray blob = patternBytes(2 * 1024 * 1024 + 3);
    const std::vector<SqlValue> row{SqlValue(text),         SqlValue(shortText), SqlValue(int32_t(-7)),
                                    SqlValue(int64_t(1) << 40), SqlValue(3.25),   SqlValue(when),
                                    SqlValue(blob)};
    exec("INSERT INTO t (txt, vc, n, big, d, ts, b) VALUES (?,?,?,?,?,?,?)", row);
    // For the timestamp column NULL is given as an invalid QDateTime rather than SqlValue::null,
    // and it must still read back as NULL.
    exec("INSERT INTO t (txt, vc, n, big, d, ts, b) VALUES (?,?,?,?,?,?,?)",
         {SqlValue::null(SqlValue::Kind::Text), SqlValue::null(SqlValue::Kind::Text),
          SqlValue::null(SqlValue::Kind::Int32), SqlValue::null(SqlValue::Kind::Int64),
          SqlValue::null(SqlValue::Kind::Double), SqlValue(QDateTime()), SqlValue::null(SqlValue::Kind::Binary)});

    const SqlValue::Kind kinds[] = {SqlValue::Kind::Text,   SqlValue::Kind::Text,      SqlValue::Kind::Int32,
                                    SqlValue::Kind::Int64,  SqlValue::Kind::Double,    SqlValue::Kind::Timestamp,
                                    SqlValue::Kind::Binary};
    OdbcStatement st(m_db);
    ASSERT_TRUE(st.execute("SELECT txt, vc, n, big, d, ts, b FROM t ORDER BY id").ok());
    ASSERT_TRUE(st.fetch().value());
    for (int c = 0; c < 7; ++c) {
        // Columns are numbered from 1, as in ODBC, and the kind to read is chosen by the caller
        // rather than taken from the result.
        Result<SqlValue> v = st.value(c + 1, kinds[c]);
        ASSERT_TRUE(v.ok()) << v.error().toStdString();
        // The whole SqlValue must compare equal, so the 2 MiB blob, the integer 2 to the 40th and
        // the local timestamp have to come back unchanged.
        EXPECT_TRUE(v.value() == row[static_cast<size_t>(c)]) << "column " << c;
    }
    ASSERT_TRUE(st.fetch().value());
    for (int c = 0; c < 7; ++c) {
        Result<SqlValue> v = st.value(c + 1, kinds[c]);
        ASSERT_TRUE(v.ok()) << v.error().toStdString();
        EXPECT_TRUE(v.value().isNull()) << "column " << c;
    }
}

TEST_F(OdbcPostgresTest, CatalogueAndQuoting)
{
    exec("CREATE TABLE t (id SERIAL PRIMARY KEY, \"Odd \"\"Name\" VARCHAR(40))");
    EXPECT_EQ(m_db.identifierQuoteChar(), "\"");
    // Quoting wraps the name in the quote character the connection reports and doubles the quote
    // already inside it.
    EXPECT_EQ(m_db.quoteIdentifier("Odd \"Name"), "\"Odd \"\"Name\"");
    exec("INSERT INTO t (" + m_db.quoteIdentifier("Odd \"Name") + ") VALUES (?)", {SqlValue("v")});

    OdbcStatement st(m_db);
    ASSERT_TRUE(st.execute("SELECT * FROM t").ok());
    const Result<std::vector<OdbcColumn>> columns = st.columns();
    ASSERT_TRUE(columns.ok());
    ASSERT_EQ(columns->size(), 2u);
    // The SERIAL id column is reported as auto-increment and the plain VARCHAR column is not.
    EXPECT_TRUE(columns->at(0).autoIncrement);
    EXPECT_EQ(columns->at(1).name, "Odd \"Name");
    EXPECT_FALSE(columns->at(1).autoIncrement);
    st.closeCursor();

    OdbcStatement tables(m_db);
    ASSERT_TRUE(tables.tables("", "", "t", "TABLE").ok());
    ASSERT_TRUE(tables.fetch().valueOr(false));
    // In a table catalogue row, column 3 holds the table name.
    EXPECT_EQ(tables.text(3).value(), "t");

    // The read-only request is a hint the driver may ignore; the open must still succeed.
    OdbcConnection reader;
    ASSERT_TRUE(reader.open(s_server->odbcConnectString(), {true, 10, 30}).ok());
}

TEST_F(OdbcPostgresTest, AFailedLoginCarriesNoPassword)
{
    OdbcConnection bad;
    // Only the password is swapped, so the failure comes from the login itself and not from a
    // malformed string. The error text must not echo the wrong password, and the masked form must
    // hide it as well.
    const QString connect = s_server->odbcConnectString().replace(s_server->password(), "Wrong-Pw9");
    const Status status = bad.open(connect, {false, 5, 0});
    ASSERT_FALSE(status.ok());
    EXPECT_FALSE(status.error().contains("Wrong-Pw9"));
    EXPECT_TRUE(MaskConnectionPasswords(connect).contains("Pwd=****;"));
    EXPECT_FALSE(MaskConnectionPasswords(connect).contains("Wrong-Pw9"));
}

}  // namespace
