// The target's table list and the column read as the table dialog uses them, on real SQLite files
// through their ODBC driver; the preselection of the stored table as a table of cases.
#include "engine/TableColumns.h"
#include "engine/TargetSettings.h"
#include "engine/TargetTables.h"
#include "store/ConfigDatabase.h"
#include "support/SqlProbe.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a SQLite connect string for the path with NoCreat=1, so that opening a file that does not
// exist fails instead of making an empty database; the missing-file test below checks that no file
// appears.
QString sqliteTarget(const QString& path)
{
    return SqliteFileConnectString(QStringLiteral("SQLite3"), path, QStringLiteral("NoCreat=1"));
}

// Each test gets a fresh temporary folder holding orders.db, made anew in SetUp, so no test sees
// what another one left.
class TargetTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a valid temporary folder there is no path to build the database in, so the test
        // stops here.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("orders.db"));
        const QString connect = SqlProbe::sqliteConnectString(m_path);
        // Orders uses AUTOINCREMENT, which makes SQLite add its own sqlite_sequence table. "Order"
        // is quoted as a keyword. The last name decodes to we"ird]name, with a column col"umn, to
        // test how names are quoted.
        for (const char* sql : {"CREATE TABLE Orders (id INTEGER PRIMARY KEY AUTOINCREMENT, total REAL NOT NULL)",
                                "CREATE TABLE \"Order\" (number INTEGER, note VARCHAR(40))",
                                "CREATE VIEW big_orders AS SELECT * FROM Orders WHERE total > 100",
                                "CREATE TABLE \"we\"\"ird]name\" (\"col\"\"umn\" TEXT)"}) {
            // An ASSERT inside the loop ends SetUp at the first statement that fails and prints
            // that statement.
            ASSERT_TRUE(SqlProbe::execute(connect, QString::fromLatin1(sql)).ok()) << sql;
        }
    }

    // The order the driver's catalogue gives, read without our filter.
    QStringList catalogueOrder() const
    {
        // No ORDER BY, so the names come in the catalogue's own order, the order the list under
        // test must match.
        const auto rows = SqlProbe::rows(SqlProbe::sqliteConnectString(m_path),
                                         "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')");
        QStringList names;
        for (const QStringList& row : rows.value())
            names << row.value(0);
        return names;
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(TargetTablesTest, ListsTablesAndViewsAsTheCatalogueGivesThem)
{
    const Result<QStringList> tables = ReadTargetTables(sqliteTarget(m_path), WindowTargetOptions());
    ASSERT_TRUE(tables.ok()) << tables.error().toStdString();
    EXPECT_TRUE(tables.value().contains("big_orders"));
    EXPECT_TRUE(tables.value().contains("we\"ird]name"));
    // In the order the tables were made (SQLite's own sqlite_sequence after the first), which no sorting gives.
    EXPECT_EQ(tables.value(), catalogueOrder()) << "every table and view, unsorted";
}

// The folder "gone" does not exist either, so the path cannot be opened. Neither the table list
// nor the column read may create the file.
TEST_F(TargetTablesTest, AMissingFileIsAnErrorWithTheDriversTextAndIsNotCreated)
{
    const QString missing = m_dir.filePath(QStringLiteral("gone/none.db"));
    const Result<QStringList> tables = ReadTargetTables(sqliteTarget(missing), WindowTargetOptions());
    EXPECT_FALSE(tables.ok());
    EXPECT_FALSE(tables.error().isEmpty());
    const TableColumnsRead columns = ReadTargetColumns(sqliteTarget(missing), QStringLiteral("Orders"), WindowTargetOptions());
    // opened is false here because the connection itself failed, unlike the missing-table case
    // below, where it opened.
    EXPECT_FALSE(columns.opened);
    EXPECT_FALSE(columns.error.isEmpty()) << "the column read says why it failed";
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(TargetTablesTest, ColumnsOfATableWithQuotesAndBracketInItsNameAreRead)
{
    // The name is passed raw, with its quote and bracket; the reader must quote it for the driver
    // itself.
    const TableColumnsRead read = ReadTargetColumns(sqliteTarget(m_path), QStringLiteral("we\"ird]name"), WindowTargetOptions());
    ASSERT_TRUE(read.selected) << read.error.toStdString();
    ASSERT_EQ(read.columns.size(), 1u);
    EXPECT_EQ(read.columns[0].name, QStringLiteral("col\"umn"));
}

TEST_F(TargetTablesTest, AMissingTableGivesTheDriversText)
{
    const TableColumnsRead read = ReadTargetColumns(sqliteTarget(m_path), QStringLiteral("Nothing"), WindowTargetOptions());
    // opened true with selected false tells a missing table apart from a target that cannot be
    // reached.
    EXPECT_TRUE(read.opened);
    EXPECT_FALSE(read.selected);
    EXPECT_FALSE(read.error.isEmpty());
}

TEST_F(TargetTablesTest, TheAutoIncrementColumnIsMarked)
{
    const TableColumnsRead read = ReadTargetColumns(sqliteTarget(m_path), QStringLiteral("Orders"), WindowTargetOptions());
    ASSERT_TRUE(read.selected) << read.error.toStdString();
    // Columns come in table order: id first, then total, so only index 0 carries the AUTOINCREMENT
    // mark.
    ASSERT_EQ(read.columns.size(), 2u);
    EXPECT_EQ(read.columns[0].autoIncrement, 1);
    EXPECT_EQ(read.columns[1].autoIncrement, 0);
}

// One preselection case: the target's table list, the stored table name and the index expected, or
// -1 for none.
struct PreselectCase
{
    const char* name;
    QStringList tables;
    const char* stored;
    int index;
};

class PreselectedTableCase : public ::testing::TestWithParam<PreselectCase>
{
};

TEST_P(PreselectedTableCase, TakesTheExactNameFirst)
{
    EXPECT_EQ(PreselectedTable(GetParam().tables, QString::fromUtf8(GetParam().stored)), GetParam().index);
}

// Traced: in {"Orders","Order"} with "Order", "Orders" at 0 starts with the name, but the exact
// match at 1 wins. In {"Items","Orders"} with "order" there is no exact name, so the
// case-insensitive prefix gives 1. In {"ORDER","Order"}, index 0 matches only without case, so the
// exact 1 wins.
const PreselectCase kPreselect[] = {
    {"ExactAfterALongerName", {"Orders", "Order"}, "Order", 1},
    {"PrefixWhenNoExactOne", {"Items", "Orders"}, "order", 1},
    {"ExactBeatsCaseInsensitivePrefix", {"ORDER", "Order"}, "Order", 1},
    {"NoMatch", {"Items"}, "Order", -1},
    {"EmptyName", {"Items"}, "", -1},
    {"EmptyList", {}, "Order", -1},
};

// Each test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, PreselectedTableCase, ::testing::ValuesIn(kPreselect),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
