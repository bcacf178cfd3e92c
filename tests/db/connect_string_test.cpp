#include "db/ConnectString.h"

#include <gtest/gtest.h>

namespace {

struct SqliteCase
{
    const char* name;
    const char* in;
    const char* out;
};

class ExistingSqliteFile : public ::testing::TestWithParam<SqliteCase>
{
};

TEST_P(ExistingSqliteFile, AddsNoCreatOnlyForSqliteDrivers)
{
    EXPECT_EQ(WithExistingSqliteFile(QString::fromUtf8(GetParam().in)).toStdString(), GetParam().out);
}

const SqliteCase kSqliteCases[] = {
    {"SqliteDriver", "DRIVER={SQLite3};Database=/d/t.db", "DRIVER={SQLite3};Database=/d/t.db;NoCreat=1"},
    {"TrailingSeparator", "Driver={SQLite3};Database=/d/t.db;", "Driver={SQLite3};Database=/d/t.db;NoCreat=1"},
    {"KeyInAnyCase", "driver={sqlite3 odbc driver};database=/d/t.db", "driver={sqlite3 odbc driver};database=/d/t.db;NoCreat=1"},
    {"NoCreatAlreadySet", "DRIVER={SQLite3};Database=/d/t.db;nocreat=0", "DRIVER={SQLite3};Database=/d/t.db;nocreat=0"},
    {"OtherDriver", "Driver={PostgreSQL Unicode};Server=h;Database=sqlite", "Driver={PostgreSQL Unicode};Server=h;Database=sqlite"},
    {"SqliteOnlyInsideABracedValue", "Driver={PostgreSQL};Pwd={a;DRIVER=SQLite}", "Driver={PostgreSQL};Pwd={a;DRIVER=SQLite}"},
    {"DataSourceName", "DSN=orders", "DSN=orders"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExistingSqliteFile, ::testing::ValuesIn(kSqliteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectStringValue, ReadsBracedValuesAndKeysInAnyCase)
{
    const QString s = QStringLiteral("Driver={SQLite3};DATABASE={/a;b}}c.db}; Timeout = 5 ;Empty=");
    EXPECT_EQ(ConnectStringValue(s, "database"), "/a;b}c.db");
    EXPECT_EQ(ConnectStringValue(s, "TIMEOUT"), "5");
    EXPECT_TRUE(ConnectStringValue(s, "Empty").isEmpty());
    EXPECT_FALSE(ConnectStringValue(s, "Empty").isNull());
    EXPECT_TRUE(ConnectStringValue(s, "Missing").isNull());
}

}  // namespace
