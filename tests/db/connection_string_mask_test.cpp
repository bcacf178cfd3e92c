#include "db/ConnectionStringMask.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionStringMask, MasksPasswordValues)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"DRIVER={PostgreSQL Unicode};SERVER=h;UID=u;PWD=secret;", "DRIVER={PostgreSQL Unicode};SERVER=h;UID=u;PWD=****;"},
        {"DSN=x;Password=abc", "DSN=x;Password=****"},
        {"dsn=x;pwd={se;cr}}et};uid=me", "dsn=x;pwd=****;uid=me"},
        {"PWD={a}}b;c}", "PWD=****"},
        {" Pwd = x ; UID=y", " Pwd =****; UID=y"},
        {"PWD=", "PWD=****"},
        {"DRIVER={SQLite3};Database=/tmp/a;b.db", "DRIVER={SQLite3};Database=/tmp/a;b.db"},
        {"DATABASE=pwd=x", "DATABASE=pwd=x"},
        {"UID=pwd;PWDX=1", "UID=pwd;PWDX=1"},
        {"", ""},
        {"novalue;PWD=1", "novalue;PWD=****"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskConnectionPasswords(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

}  // namespace

#include "db/SqlValue.h"

namespace {

TEST(SqlValue, KindsAndConversions)
{
    EXPECT_EQ(SqlValue(qint64(5)).kind(), SqlValue::Kind::Int64);
    EXPECT_EQ(SqlValue(5).kind(), SqlValue::Kind::Int32);
    EXPECT_EQ(SqlValue("x").kind(), SqlValue::Kind::Text);
    EXPECT_TRUE(SqlValue(QDateTime()).isNull());
    EXPECT_EQ(SqlValue(QDateTime()).kind(), SqlValue::Kind::Timestamp);
    EXPECT_EQ(SqlValue(" 42 ").toInt(), 42);
    EXPECT_EQ(SqlValue(int64_t(1) << 40).toString(), "1099511627776");
    EXPECT_TRUE(SqlValue::null(SqlValue::Kind::Binary).toByteArray().isEmpty());
    EXPECT_FALSE(SqlValue(QString()) == SqlValue::null(SqlValue::Kind::Text));  // empty text is not NULL
}

}  // namespace
