/*
 * OdbcConnection and OdbcStatement are run against the SQLite ODBC driver, with a fresh database
 * file in a temporary directory for each test. The cases check round trips of every SqlValue kind
 * including NULL, long values across piece boundaries, column and table catalogues, row counts,
 * error texts, manual transactions, release of the file on close, and moving a connection. Each
 * query follows the same path: execute, then fetch row by row, then read values by column number
 * and wanted kind.
 */
#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString sqliteConnectString(const QString& path)
{
    return QStringLiteral("DRIVER={SQLite3};Database=%1").arg(path);
}

class OdbcSqliteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const Status status = m_db.open(sqliteConnectString(m_dir.filePath("t.db")));
        ASSERT_TRUE(status.ok()) << status.error().toStdString();
    }

    void exec(const QString& sql, const std::vector<SqlValue>& values = {})
    {
        OdbcStatement st(m_db);
        const Status status = st.execute(sql, values);
        ASSERT_TRUE(status.ok()) << status.error().toStdString();
    }

    // m_dir is declared before m_db, so m_db is destroyed first and the database is closed before
    // the directory and its file are removed.
    QTemporaryDir m_dir;
    OdbcConnection m_db;
};

// Fills bytes with (i*7) mod 251, so the values run from 0 to 250 and NUL bytes recur, which would
// expose any handling that stops at a NUL.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7) % 251);  // includes NUL bytes
    return bytes;
}

TEST_F(OdbcSqliteTest, EveryKindRoundTripsIncludingNull)
{
    exec("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, txt VARCHAR(255), n INTEGER, big INTEGER,"
         " d DOUBLE, ts TIMESTAMP, b BLOB)");
    const QString text = QString::fromUtf8("Grüße aus Köln \xF0\x9F\x98\x80 ß 'quoted' \"x\"");
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 123), Qt::LocalTime);
    const QByteArray blob = patternBytes(3 * 1024 * 1024 + 17);
    // Edge values: the smallest int32, 2^53+1, which a double cannot hold exactly, a tiny negative
    // double, a leap-day timestamp with milliseconds, and a 3 MiB blob.
    const std::vector<SqlValue> row{SqlValue(text), SqlValue(int32_t(-2147483647 - 1)),
                                    SqlValue(int64_t(9007199254740993LL)), SqlValue(-1.5e-300), SqlValue(when),
                                    SqlValue(blob)};
    exec("INSERT INTO t (txt, n, big, d, ts, b) VALUES (?,?,?,?,?,?)", row);
    exec("INSERT INTO t (txt, n, big, d, ts, b) VALUES (?,?,?,?,?,?)",
         {SqlValue::null(SqlValue::Kind::Text), SqlValue::null(SqlValue::Kind::Int32),
          SqlValue::null(SqlValue::Kind::Int64), SqlValue::null(SqlValue::Kind::Double), SqlValue(QDateTime()),
          SqlValue::null(SqlValue::Kind::Binary)});

    OdbcStatement st(m_db);
    ASSERT_TRUE(st.execute("SELECT txt, n, big, d, ts, b FROM t ORDER BY id").ok());
    const SqlValue::Kind kinds[] = {SqlValue::Kind::Text, SqlValue::Kind::Int32, SqlValue::Kind::Int64,
                                    SqlValue::Kind::Double, SqlValue::Kind::Timestamp, SqlValue::Kind::Binary};
    ASSERT_TRUE(st.fetch().value());
    for (int c = 0; c < 6; ++c) {
        Result<SqlValue> v = st.value(c + 1, kinds[c]);
        ASSERT_TRUE(v.ok()) << v.error().toStdString();
        EXPECT_FALSE(v.value().isNull()) << c;
        if (kinds[c] == SqlValue::Kind::Timestamp)
            EXPECT_EQ(v.value().toDateTime(), when);
        else if (kinds[c] == SqlValue::Kind::Binary)
            EXPECT_TRUE(v.value().toByteArray() == blob);
        else
            EXPECT_EQ(v.value(), row[static_cast<size_t>(c)]) << c;
    }
    ASSERT_TRUE(st.fetch().value());
    for (int c = 0; c < 6; ++c) {
        Result<SqlValue> v = st.value(c + 1, kinds[c]);
        ASSERT_TRUE(v.ok());
        EXPECT_TRUE(v.value().isNull()) << c;
        // A NULL read back still carries the kind that was asked for.
        EXPECT_EQ(v.value().kind(), kinds[c]);
    }
    // After the two inserted rows fetch reports false rather than an error.
    EXPECT_FALSE(st.fetch().value());
}

TEST_F(OdbcSqliteTest, LongValuesAcrossPieceBoundaries)
{
    exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, b BLOB)");
    // Zero, one, one below, at and one above 32768 and 65536, and 10 MiB, so a value that is read
    // in pieces ends just before, on and just after a boundary.
    const qsizetype sizes[] = {0, 1, 32767, 32768, 32769, 65535, 65536, 65537, 10 * 1024 * 1024};
    int id = 0;
    for (qsizetype size : sizes) {
        QString text;
        text.reserve(size);
        for (qsizetype i = 0; i < size; ++i)
            text.append(QChar(u"aäZ€ "[i % 5]));
        const QByteArray blob = patternBytes(size);
        exec("INSERT INTO t (id, txt, b) VALUES (?,?,?)", {SqlValue(++id), SqlValue(text), SqlValue(blob)});

        OdbcStatement st(m_db);
        ASSERT_TRUE(st.execute("SELECT txt, b FROM t WHERE id = ?", {SqlValue(id)}).ok());
        ASSERT_TRUE(st.fetch().value());
        Result<SqlValue> t = st.value(1, SqlValue::Kind::Text);
        Result<SqlValue> b = st.value(2, SqlValue::Kind::Binary);
        ASSERT_TRUE(t.ok() && b.ok());
        // The length is checked apart from the content, so a value that was cut short or padded
        // shows up as a size mismatch.
        EXPECT_EQ(t.value().toString().size(), size);
        EXPECT_TRUE(t.value().toString() == text) << "size " << size;
        EXPECT_TRUE(b.value().toByteArray() == blob) << "size " << size;
    }
}

TEST_F(OdbcSqliteTest, ColumnsCatalogueAndRowCount)
{
    exec("CREATE TABLE \"we\"\"ird\" (id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(40) NOT NULL, v INTEGER)");
    const QString quoted = m_db.quoteIdentifier("we\"ird");
    EXPECT_EQ(m_db.identifierQuoteChar(), "\"");
    EXPECT_EQ(quoted, "\"we\"\"ird\"");
    exec("INSERT INTO " + quoted + " (name, v) VALUES (?, ?)", {SqlValue("a"), SqlValue(1)});
    exec("INSERT INTO " + quoted + " (name, v) VALUES (?, ?)", {SqlValue("b"), SqlValue(1)});

    OdbcStatement update(m_db);
    ASSERT_TRUE(update.execute("UPDATE " + quoted + " SET v = 2 WHERE v = ?", {SqlValue(1)}).ok());
    // Both rows had v = 1, so the update reports 2 affected rows.
    EXPECT_EQ(update.rowCount().value(), 2);

    OdbcStatement select(m_db);
    ASSERT_TRUE(select.execute("SELECT * FROM " + quoted).ok());
    Result<std::vector<OdbcColumn>> columns = select.columns();
    ASSERT_TRUE(columns.ok());
    ASSERT_EQ(columns->size(), 3u);
    EXPECT_EQ(columns->at(0).name, "id");
    EXPECT_TRUE(columns->at(0).autoIncrement);
    EXPECT_EQ(columns->at(1).name, "name");
    // columnSize reports the declared VARCHAR length of 40.
    EXPECT_EQ(columns->at(1).columnSize, 40u);
    EXPECT_FALSE(columns->at(2).autoIncrement);

    OdbcStatement tables(m_db);
    ASSERT_TRUE(tables.tables("", "", "", "TABLE").ok());
    QStringList names;
    // valueOr(false) ends the loop on a fetch error as well as after the last row.
    while (tables.fetch().valueOr(false))
        names << tables.text(3).value();
    EXPECT_TRUE(names.contains("we\"ird")) << names.join(",").toStdString();
}

TEST_F(OdbcSqliteTest, ErrorsCarryTheDriverDiagnostics)
{
    OdbcStatement st(m_db);
    const Status status = st.execute("SELECT * FROM no_such_table");
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.error().contains("no_such_table")) << status.error().toStdString();

    OdbcConnection missing;
    // With NoCreat=1 the missing file is not created, so the open fails, the connection stays
    // closed, and a non-empty message comes back.
    const Status open = missing.open(sqliteConnectString(m_dir.filePath("absent.db")) + ";NoCreat=1");
    EXPECT_FALSE(open.ok());
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(open.error().isEmpty());
}

TEST_F(OdbcSqliteTest, TransactionsCommitAndRollBack)
{
    exec("CREATE TABLE t (v INTEGER)");
    // With autocommit off the first insert is undone by rollback and only the second is committed,
    // so the sum read later is 2.
    ASSERT_TRUE(m_db.setAutoCommit(false).ok());
    exec("INSERT INTO t VALUES (1)");
    ASSERT_TRUE(m_db.rollback().ok());
    exec("INSERT INTO t VALUES (2)");
    ASSERT_TRUE(m_db.commit().ok());
    ASSERT_TRUE(m_db.setAutoCommit(true).ok());
    OdbcStatement st(m_db);
    ASSERT_TRUE(st.execute("SELECT SUM(v) FROM t").ok());
    ASSERT_TRUE(st.fetch().value());
    EXPECT_EQ(st.value(1, SqlValue::Kind::Int32).value().toInt(), 2);
}

TEST_F(OdbcSqliteTest, ClosingWithAnOpenTransactionRollsBackAndReleasesTheFile)
{
    exec("CREATE TABLE t (v INTEGER)");
    ASSERT_TRUE(m_db.setAutoCommit(false).ok());
    exec("INSERT INTO t VALUES (1)");
    // close runs with the insert still uncommitted, and the sum of 2 read below shows it was
    // dropped rather than committed.
    m_db.close();
    EXPECT_FALSE(m_db.isOpen());

    // A connection left behind would still hold the write lock.
    OdbcConnection other;
    // Timeout=200 bounds the wait for a lock, so a lock still held by the closed connection makes
    // this insert fail quickly instead of waiting long.
    ASSERT_TRUE(other.open(sqliteConnectString(m_dir.filePath("t.db")) + ";Timeout=200").ok());
    ASSERT_TRUE(other.execute("INSERT INTO t VALUES (2)").ok());
    OdbcStatement st(other);
    ASSERT_TRUE(st.execute("SELECT SUM(v) FROM t").ok());
    ASSERT_TRUE(st.fetch().value());
    EXPECT_EQ(st.value(1, SqlValue::Kind::Int32).value().toInt(), 2);
}

}  // namespace

TEST_F(OdbcSqliteTest, AMovedConnectionWorksAndLeavesItsSourceClosed)
{
    exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    // The moved-from connection reports closed while the target holds the open handle, and a move
    // assignment passes it on once more.
    OdbcConnection moved(std::move(m_db));
    EXPECT_FALSE(m_db.isOpen());
    ASSERT_TRUE(moved.isOpen());
    OdbcConnection assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(moved.isOpen());
    // A statement runs on the twice-moved connection, showing the handle arrived intact.
    OdbcStatement statement(assigned);
    EXPECT_TRUE(statement.execute(QStringLiteral("INSERT INTO t VALUES (1)")).ok());
}
