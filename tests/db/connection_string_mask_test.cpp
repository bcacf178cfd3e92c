/*
 * MaskConnectionPasswords replaces the value of every PWD or Password key, in any case, with ****,
 * braced values holding semicolons or doubled braces included. A key that only mentions pwd in its
 * value, or a different key such as PWDX, stays as it is.
 */
#include "db/ConnectionStringMask.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionStringMask, MasksPasswordValues)
{
    // The blanks around an old value vanish along with it, as " Pwd = x " shows, and an empty PWD=
    // is masked too, so the output shows neither the length of a password nor whether one was
    // given.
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
