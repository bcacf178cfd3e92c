/*
 * Driver lookup runs against the ODBC drivers installed on the test machine, which must include
 * one registered as SQLite3. FindOdbcDriver matches case-sensitively and gives an empty string
 * when nothing matches, and driverLibrary gives the library path of an installed driver or an
 * empty string for an unknown name.
 */
#include "db/OdbcInstaller.h"

#include <gtest/gtest.h>

namespace {

TEST(OdbcInstaller, FindsTheSqliteDriverByPattern)
{
    EXPECT_TRUE(OdbcInstaller::installedDrivers().contains("SQLite3"));
    EXPECT_EQ(FindOdbcDriver("SQLite3"), "SQLite3");
    EXPECT_EQ(FindOdbcDriver("*.accdb"), "");
    EXPECT_EQ(FindOdbcDriver("sqlite3"), "");  // case-sensitive
}

TEST(OdbcInstaller, GivesTheLibraryAnInstalledDriverLoads)
{
    EXPECT_TRUE(OdbcInstaller::driverLibrary("SQLite3").endsWith("libsqlite3odbc.so"))
        << OdbcInstaller::driverLibrary("SQLite3").toStdString();
    EXPECT_EQ(OdbcInstaller::driverLibrary("NoSuchDriver"), "");
}

}  // namespace
