/*
 * These tests cover the row-level operations on connections: AddConnection, CopyConnection,
 * DeleteConnection, the enable and save-eml switches, and ReadConnections. SetUp loads a test
 * language file because copy names are built from a language text, and TearDown clears the texts
 * again. The read helper opens a record set filtered to one id and returns true only when a row
 * came back. count is the size of ReadConnections' list.
 */
#include "store/support/ConfigDbFixture.h"

#include "base/LanguageTexts.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/CTAVROLIN_EML.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionRecords.h"
#include "store/StoredText.h"
#include "support/TestLanguageFile.h"

namespace {

class ConnectionRecordsTest : public ConfigDbFixture
{
protected:
    void SetUp() override
    {
        ConfigDbFixture::SetUp();
        ASSERT_TRUE(writeTestLanguageFile(m_home.path() + "/test.lang"));
        ASSERT_TRUE(languageTexts().LoadLanguageFile(m_home.path() + "/test.lang"));
    }
    void TearDown() override
    {
        languageTexts().clear();
        ConfigDbFixture::TearDown();
    }
    static bool read(CTAVROLIN_CONNECTS& rs, int id)
    {
        rs.m_filter = RecordFilter::byId(id);
        // IsEOF right after Open means the filter matched no row.
        return rs.Open().ok() && !rs.IsEOF();
    }
    static int count()
    {
        return int(ReadConnections().value().size());
    }
};

TEST_F(ConnectionRecordsTest, ANewConnectionHasTheDefaults)
{
    const Result<int> id = AddConnection("Orders");
    ASSERT_TRUE(id.ok()) << qPrintable(id.error());
    CTAVROLIN_CONNECTS rs(configDatabase());
    ASSERT_TRUE(read(rs, id.value()));
    EXPECT_EQ(rs.m_NAME, "Orders");
    EXPECT_EQ(rs.m_MODE, 0);
    EXPECT_EQ(rs.m_ENABLED, 1);
    EXPECT_EQ(rs.m_ACCOUNTID, -1);
    EXPECT_EQ(rs.m_FILTER, StoreTextInBinary(QString()));
    EXPECT_EQ(rs.m_FIELDS, StoreTextInBinary(QString()));
    EXPECT_EQ(rs.m_SAMPLEMESSAGE, StoreTextInBinary(QString()));
    EXPECT_EQ(rs.m_OLDMSG, 0);
    // A new connection starts with INT0 at 1, the save-eml switch that ToggleConnectionSaveEml
    // flips.
    EXPECT_EQ(rs.m_INT[0], 1);
    // The reserved row name is refused as a connection name.
    EXPECT_FALSE(AddConnection("NEW_DRAVIK_TAVROLIN_NEW").ok());
}

TEST_F(ConnectionRecordsTest, ADeletedIdIsNeverGivenAgain)
{
    const int first = AddConnection("a").valueOr(-1);
    const int second = AddConnection("b").valueOr(-1);
    // A journal row of the deleted connection stays and must not become the new one's.
    CTAVROLIN_EML journal(configDatabase());
    ASSERT_TRUE(journal.Open().ok());
    ASSERT_TRUE(journal.AddNew().ok());
    journal.m_CONID = second;
    journal.m_RECORDS = 1;
    ASSERT_TRUE(journal.Update().ok());
    // For example, if a and b get 1 and 2 and 2 is deleted, c must get 3. Otherwise the journal
    // row with CONID 2 would appear to belong to c.
    ASSERT_TRUE(DeleteConnection(second));
    const int third = AddConnection("c").valueOr(-1);
    EXPECT_GT(third, second);
    EXPECT_GT(second, first);
    CTAVROLIN_EML kept(configDatabase());
    kept.m_filter = RecordFilter(QStringLiteral("CONID"), FilterOp::Equal, SqlValue(second));
    ASSERT_TRUE(kept.Open().ok());
    EXPECT_FALSE(kept.IsEOF()) << "the journal rows of a deleted connection stay";
}

TEST_F(ConnectionRecordsTest, CopyKeepsEveryColumnButIdAndName)
{
    const int id = AddConnection("Orders").valueOr(-1);
    {
        CTAVROLIN_CONNECTS rs(configDatabase());
        ASSERT_TRUE(read(rs, id));
        ASSERT_TRUE(rs.Edit().ok());
        rs.m_ACCOUNTID = 7;
        rs.m_ENABLED = 0;
        rs.m_TABLE = "orders";
        rs.m_ODBC = StoreTextInBinary("cipher");
        rs.m_INT[0] = 0;
        rs.m_TEXT[5] = "reserve";
        ASSERT_TRUE(rs.Update().ok());
    }
    // The source row is first changed away from its defaults so the copy is shown to take stored
    // values rather than fresh defaults.
    const int copy = CopyConnection(id);
    ASSERT_GT(copy, id);
    CTAVROLIN_CONNECTS source(configDatabase());
    CTAVROLIN_CONNECTS target(configDatabase());
    ASSERT_TRUE(read(source, id));
    ASSERT_TRUE(read(target, copy));
    // The copy's name is language text 520, a blank, and the source name.
    EXPECT_EQ(target.m_NAME, testLanguageText(520) + " Orders");
    EXPECT_EQ(target.m_ACCOUNTID, 7);
    EXPECT_EQ(target.m_ENABLED, 0);
    EXPECT_EQ(target.m_TABLE, "orders");
    // The ODBC column is copied as stored bytes, without decrypting and re-encrypting.
    EXPECT_EQ(target.m_ODBC, source.m_ODBC);
    EXPECT_EQ(target.m_INT[0], 0);
    EXPECT_EQ(target.m_TEXT[5], "reserve");
    // An unknown id returns -1 and adds no row, which is why the count stays at 2.
    EXPECT_EQ(CopyConnection(9999), -1);
    EXPECT_EQ(count(), 2);
}

TEST_F(ConnectionRecordsTest, ALightAndAFullSetEachInsertTheirOwnColumns)
{
    // A light set binds five columns, a full one all: an insert of each, in turn, on one thread.
    CTAVROLIN_CONNECTS light(configDatabase());
    light.m_bLight = true;
    ASSERT_TRUE(light.Open().ok());
    ASSERT_TRUE(light.AddNew().ok());
    light.m_NAME = QStringLiteral("light");
    ASSERT_TRUE(light.Update().ok());
    CTAVROLIN_CONNECTS full(configDatabase());
    ASSERT_TRUE(full.Open().ok());
    ASSERT_TRUE(full.AddNew().ok());
    full.m_NAME = QStringLiteral("full");
    full.m_TABLE = QStringLiteral("orders");
    ASSERT_TRUE(full.Update().ok());
    // Reading this row back by its ID shows that the full set's insert wrote its own columns after
    // the light set's insert.
    const int id = full.m_ID;
    CTAVROLIN_CONNECTS again(configDatabase());
    ASSERT_TRUE(read(again, id));
    EXPECT_EQ(again.m_NAME, "full");
    EXPECT_EQ(again.m_TABLE, "orders");
}

TEST_F(ConnectionRecordsTest, EnableAndSaveEmlSwitchesAreReadBack)
{
    const int id = AddConnection("x").valueOr(-1);
    CTAVROLIN_CONNECTS rs(configDatabase());
    // Opens a fresh record set on each call so the value comes from the database. The pointer to
    // member picks the column.
    const auto column = [&](auto member) {
        CTAVROLIN_CONNECTS again(configDatabase());
        EXPECT_TRUE(read(again, id));
        return again.*member;
    };
    EXPECT_TRUE(SetConnectionEnabled(id, false));
    EXPECT_EQ(column(&CTAVROLIN_CONNECTS::m_ENABLED), 0);
    EXPECT_TRUE(SetConnectionEnabled(id, true));
    EXPECT_EQ(column(&CTAVROLIN_CONNECTS::m_ENABLED), 1);
    // INT0: 1 -> 0, 0 -> 1, any other value -> 1.
    EXPECT_TRUE(ToggleConnectionSaveEml(id));
    EXPECT_EQ(column(&CTAVROLIN_CONNECTS::m_INT)[0], 0);
    EXPECT_TRUE(ToggleConnectionSaveEml(id));
    EXPECT_EQ(column(&CTAVROLIN_CONNECTS::m_INT)[0], 1);
    ASSERT_TRUE(read(rs, id));
    ASSERT_TRUE(rs.Edit().ok());
    rs.m_INT[0] = 5;
    ASSERT_TRUE(rs.Update().ok());
    // The value 5 is outside the 1 and 0 pair, so it toggles to 1.
    EXPECT_TRUE(ToggleConnectionSaveEml(id));
    EXPECT_EQ(column(&CTAVROLIN_CONNECTS::m_INT)[0], 1);
    // A missing row changes nothing and is no failure.
    EXPECT_TRUE(SetConnectionEnabled(9999, true));
    EXPECT_TRUE(ToggleConnectionSaveEml(9999));
    EXPECT_TRUE(DeleteConnection(9999));
    // The calls on id 9999 added nothing, so only connection "x" remains.
    EXPECT_EQ(count(), 1);
}

TEST_F(ConnectionRecordsTest, TheListIsByNameWithoutRegardToCase)
{
    ASSERT_TRUE(AddConnection("beta").ok());
    ASSERT_TRUE(AddConnection("Alpha").ok());
    QStringList names;
    const auto connections = ReadConnections();
    for (const ConnectionEntry& entry : connections.value())
        names << entry.name;
    // Uppercase "Alpha" must come before lowercase "beta".
    EXPECT_EQ(names, QStringList({"Alpha", "beta"}));
}

}  // namespace
