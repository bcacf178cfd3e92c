/*
 * Helpers that read and rewrite ODBC connection strings made of semicolon-separated key=value
 * pairs: WithExistingSqliteFile adds NoCreat=1, WithSqliteBusyTimeout caps the Timeout key,
 * HasUnclosedBrace finds a braced value left open, and ConnectStringValue with
 * ConnectStringValueText reads and writes one value. In all of them keys match in any case, and a
 * braced value may hold semicolons and equals signs, with a doubled } standing for one. Only a
 * string whose DRIVER names SQLite is rewritten.
 */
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

// NoCreat=1 goes right after the DRIVER pair, or at the end when nothing follows, so the result
// differs from the input by that pair alone. A NoCreat the string already has, in any case and
// with any value, is left as it is. A SQLite name inside another key's braced value does not count
// as the driver.
const SqliteCase kSqliteCases[] = {
    {"SqliteDriver", "DRIVER={SQLite3};Database=/d/t.db", "DRIVER={SQLite3};NoCreat=1;Database=/d/t.db"},
    {"TrailingSeparator", "Driver={SQLite3};Database=/d/t.db;", "Driver={SQLite3};NoCreat=1;Database=/d/t.db;"},
    {"KeyInAnyCase", "driver={sqlite3 odbc driver};database=/d/t.db", "driver={sqlite3 odbc driver};NoCreat=1;database=/d/t.db"},
    {"PathWithSemicolon", "DRIVER={SQLite3};Database=/d/a;b.db", "DRIVER={SQLite3};NoCreat=1;Database=/d/a;b.db"},
    {"BracedPath", "DRIVER={SQLite3};Database={/d/a;b.db};Timeout=9", "DRIVER={SQLite3};NoCreat=1;Database={/d/a;b.db};Timeout=9"},
    {"NoDatabaseKey", "DRIVER={SQLite3}", "DRIVER={SQLite3};NoCreat=1"},
    {"NoCreatAlreadySet", "DRIVER={SQLite3};Database=/d/t.db;nocreat=0", "DRIVER={SQLite3};Database=/d/t.db;nocreat=0"},
    {"OtherDriver", "Driver={PostgreSQL Unicode};Server=h;Database=sqlite", "Driver={PostgreSQL Unicode};Server=h;Database=sqlite"},
    {"SqliteOnlyInsideABracedValue", "Driver={PostgreSQL};Pwd={a;DRIVER=SQLite}", "Driver={PostgreSQL};Pwd={a;DRIVER=SQLite}"},
    {"DataSourceName", "DSN=orders", "DSN=orders"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExistingSqliteFile, ::testing::ValuesIn(kSqliteCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BraceCase
{
    const char* name;
    const char* in;
    bool unclosed;
};

class UnclosedBrace : public ::testing::TestWithParam<BraceCase>
{
};

TEST_P(UnclosedBrace, IsFoundInAnyValue)
{
    EXPECT_EQ(HasUnclosedBrace(QString::fromUtf8(GetParam().in)), GetParam().unclosed);
}

// A doubled }} inside braces is an escaped brace, so "PWD={a}}" is still open while "PWD={a}}}"
// closes on its third brace. A { inside an unbraced value opens nothing.
const BraceCase kBraceCases[] = {
    {"NoBraces", "DSN=orders;UID=a", false},
    {"Closed", "DRIVER={PostgreSQL Unicode};PWD={a;b}", false},
    {"DoubledBraceInside", "PWD={a}}b};UID=x", false},
    {"DoubledBraceAtTheEnd", "PWD={a}}}", false},
    {"OpenAtTheEnd", "DRIVER={SQLite3;Database=/d/t.db", true},
    {"OnlyADoubledBrace", "PWD={a}}", true},
    {"BraceInsideAPlainValue", "PWD=a{b;UID=x", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnclosedBrace, ::testing::ValuesIn(kBraceCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SqliteBusyTimeout : public ::testing::TestWithParam<SqliteCase>
{
};

// The wait for another connection's lock is at most 3 s here.
TEST_P(SqliteBusyTimeout, KeepsOnlyAShorterWaitOfTheUsers)
{
    EXPECT_EQ(WithSqliteBusyTimeout(QString::fromUtf8(GetParam().in), 3000).toStdString(), GetParam().out);
}

// A Timeout at or below the cap, zero included, is kept where it stands. Every Timeout that is
// larger or not a number is removed, and Timeout=3000 is appended at the end without doubling a
// trailing separator. Blanks around key and value are allowed, as in "TIMEOUT = 100000", and a
// Timeout inside a braced value is no key.
const SqliteCase kBusyCases[] = {
    {"NoneSet", "DRIVER={SQLite3};Database=/d/t.db", "DRIVER={SQLite3};Database=/d/t.db;Timeout=3000"},
    {"ShorterKept", "DRIVER={SQLite3};Timeout=500;Database=/d/t.db", "DRIVER={SQLite3};Timeout=500;Database=/d/t.db"},
    {"ZeroKept", "DRIVER={SQLite3};Database=/d/t.db;timeout=0", "DRIVER={SQLite3};Database=/d/t.db;timeout=0"},
    {"EqualKept", "DRIVER={SQLite3};Database=/d/t.db;Timeout=3000;", "DRIVER={SQLite3};Database=/d/t.db;Timeout=3000;"},
    {"LongerReplaced", "DRIVER={SQLite3};TIMEOUT = 100000 ;Database=/d/t.db", "DRIVER={SQLite3};Database=/d/t.db;Timeout=3000"},
    {"EveryLongerOneReplaced", "DRIVER={SQLite3};Timeout=9000;Database=/d/t.db;Timeout=8000;",
     "DRIVER={SQLite3};Database=/d/t.db;Timeout=3000"},
    {"NotANumberReplaced", "DRIVER={SQLite3};Timeout=-5;Database=/d/t.db;", "DRIVER={SQLite3};Database=/d/t.db;Timeout=3000"},
    {"BracedValueUntouched", "DRIVER={SQLite3};Database={/d/Timeout=9;x.db}", "DRIVER={SQLite3};Database={/d/Timeout=9;x.db};Timeout=3000"},
    {"OtherDriver", "Driver={PostgreSQL Unicode};Server=h;Timeout=90000", "Driver={PostgreSQL Unicode};Server=h;Timeout=90000"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SqliteBusyTimeout, ::testing::ValuesIn(kBusyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectStringValue, ReadsBracedValuesAndKeysInAnyCase)
{
    // Worked example: DATABASE={/a;b}}c.db} reads back as /a;b}c.db, with the outer braces removed
    // and }} turned into }. Blanks around Timeout and its value are trimmed. An empty value gives
    // an empty but non-null string and a missing key gives a null one, so callers can tell the two
    // apart.
    const QString s = QStringLiteral("Driver={SQLite3};DATABASE={/a;b}}c.db}; Timeout = 5 ;Empty=");
    EXPECT_EQ(ConnectStringValue(s, "database"), "/a;b}c.db");
    EXPECT_EQ(ConnectStringValue(s, "TIMEOUT"), "5");
    EXPECT_TRUE(ConnectStringValue(s, "Empty").isEmpty());
    EXPECT_FALSE(ConnectStringValue(s, "Empty").isNull());
    EXPECT_TRUE(ConnectStringValue(s, "Missing").isNull());
}

// A value written in is read back whole, and nothing in it adds a key of its own.
TEST(ConnectStringValueText, ComesBackWholeAndAddsNoKey)
{
    // Each value would break a plain key=value pair: a semicolon followed by a key, braces, a
    // leading blank or a lone closing brace. ConnectStringValueText has to quote it so that it
    // reads back unchanged and adds no PWD key.
    for (const QString value : {"/home/anna/orders.xlsx", "/d/a;PWD=x.xlsx", "/d/{b}}.xls", " /d/blank.xls", "/d/}"}) {
        const QString s = QStringLiteral("DRIVER={X};DBQ=") + ConnectStringValueText(value) + QStringLiteral(";HDR=YES");
        EXPECT_EQ(ConnectStringValue(s, "DBQ"), value) << qPrintable(s);
        EXPECT_TRUE(ConnectStringValue(s, "PWD").isNull()) << qPrintable(s);
        EXPECT_EQ(ConnectStringValue(s, "HDR"), "YES") << qPrintable(s);
    }
}

}  // namespace
