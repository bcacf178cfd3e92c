/*
 * These tests check ReadConnectionDetails, which returns every column of one TAVROLIN_CONNECTS row
 * in a single ConnectionDetails. A row is filled through the individual setters, and then each
 * field is compared with what was written. An unknown id is not an error: it yields an ok Result
 * that holds no value.
 */
#include "store/support/ConfigDbFixture.h"

#include "store/ConfigDatabase.h"
#include "store/ConnectionDetails.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"

namespace {

using ConnectionDetailsTest = ConfigDbFixture;

TEST_F(ConnectionDetailsTest, ReadsEverySettingOfTheRowInOneStep)
{
    const int id = AddConnection("Orders").valueOr(-1);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(SetConnectionEnabled(id, false));
    // The filter is stored and read back as given, and its entity text is not unescaped.
    ASSERT_TRUE(SetConnectionAccount(id, 7, "<SENDER>a&amp;b</SENDER>"));
    ASSERT_TRUE(SetConnectionOdbc(id, "DRIVER={SQLite3};Database=/tmp/o.db;PWD=x"));
    ASSERT_TRUE(SetConnectionTable(id, "orders"));
    ASSERT_TRUE(SetConnectionFields(id, "<TAVROLIN_NOF>0</TAVROLIN_NOF>"));
    ASSERT_TRUE(SetConnectionOldMessages(id, 2, "Done"));
    // The leading and trailing blanks of the folder name must survive.
    ASSERT_TRUE(SetConnectionImapFolder(id, " Archive "));
    ASSERT_TRUE(ToggleConnectionSaveEml(id));

    const Result<std::optional<ConnectionDetails>> read = ReadConnectionDetails(id);
    ASSERT_TRUE(read.ok()) << qPrintable(read.error());
    ASSERT_TRUE(read.value().has_value());
    const ConnectionDetails& details = *read.value();
    EXPECT_EQ(details.id, id);
    EXPECT_EQ(details.name, "Orders");
    // Enabled reads 0 after disabling. saveEmlFlag reads 0 because the single toggle changes a new
    // row's INT0 from 1 to 0.
    EXPECT_EQ(details.enabled, 0);
    EXPECT_EQ(details.accountId, 7);
    EXPECT_EQ(details.filter, "<SENDER>a&amp;b</SENDER>");
    // Decrypted here; the page masks its passwords.
    EXPECT_EQ(details.targetString, "DRIVER={SQLite3};Database=/tmp/o.db;PWD=x");
    EXPECT_EQ(details.table, "orders");
    EXPECT_EQ(details.fields, "<TAVROLIN_NOF>0</TAVROLIN_NOF>");
    EXPECT_EQ(details.oldMessageMode, 2);
    EXPECT_EQ(details.oldMessageFolder, "Done");
    EXPECT_EQ(details.sourceFolder, " Archive ");
    EXPECT_EQ(details.saveEmlFlag, 0);
}

TEST_F(ConnectionDetailsTest, AMissingRowIsNone)
{
    // ok with an empty optional lets callers tell a row that is not there from a read that failed.
    const Result<std::optional<ConnectionDetails>> missing = ReadConnectionDetails(999);
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing.value().has_value());
}

}  // namespace
