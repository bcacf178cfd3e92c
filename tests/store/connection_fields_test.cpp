/*
 * These tests cover the per-column getters and setters for TAVROLIN_CONNECTS rows. addConnection
 * inserts a bare row named "c" through the record set. Each test writes through a setter and reads
 * back through the matching getter, and where the storage form matters it opens the row directly
 * to inspect the raw column. The cases cover text that must survive unchanged, the encrypted ODBC
 * column, the default account filter, and the behaviour for a missing row or an unreachable
 * database.
 */
#include "store/support/ConfigDbFixture.h"

#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"

namespace {

class ConnectionFieldsTest : public ConfigDbFixture
{
protected:
    int addConnection()
    {
        CTAVROLIN_CONNECTS rs(configDatabase());
        EXPECT_TRUE(rs.Open().ok());
        EXPECT_TRUE(rs.AddNew().ok());
        rs.m_NAME = "c";
        EXPECT_TRUE(rs.Update().ok());
        return rs.m_ID;
    }
};

TEST_F(ConnectionFieldsTest, SettersAndGettersRoundTrip)
{
    const int id = addConnection();
    // A four-byte UTF-8 character and a non-ASCII letter must both survive the round trip.
    const QString emoji = QString::fromUtf8("Postfach \xF0\x9F\x93\xAC Ä");
    EXPECT_TRUE(SetConnectionName(id, emoji).ok());
    EXPECT_EQ(GetConnectionName(id), emoji);
    EXPECT_TRUE(SetConnectionImapFolder(id, "   ").ok());
    EXPECT_EQ(GetConnectionImapFolder(id), "   ");  // not trimmed
    EXPECT_TRUE(SetConnectionOldMessages(id, 2, "Archiv/2026").ok());
    // The getter fills its out-parameters, so the presets -5 and "preset" must be overwritten for
    // an existing row.
    int mode = -5;
    QString folder = "preset";
    GetConnectionOldMessages(id, mode, folder);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(folder, "Archiv/2026");
    EXPECT_TRUE(SetConnectionTable(id, "orders").ok());
    EXPECT_EQ(GetConnectionTable(id), "orders");
    EXPECT_TRUE(SetConnectionFields(id, "<TAVROLIN_NOF>2</TAVROLIN_NOF>").ok());
    EXPECT_EQ(GetConnectionFields(id), "<TAVROLIN_NOF>2</TAVROLIN_NOF>");
    EXPECT_TRUE(SetConnectionSampleMessage(id, "Subject: x").ok());
    EXPECT_TRUE(SetConnectionAccount(id, 12, "<SENDER>a</SENDER>").ok());
    int account = -1;
    QString filter;
    GetConnectionAccount(id, account, filter);
    EXPECT_EQ(account, 12);
    EXPECT_EQ(filter, "<SENDER>a</SENDER>");

    CTAVROLIN_CONNECTS rs(configDatabase());
    rs.m_filter = RecordFilter::byId(id);
    ASSERT_TRUE(rs.Open().ok());
    // The sample message sits in a binary column and is read back through LoadTextFromBinary.
    EXPECT_EQ(LoadTextFromBinary(rs.m_SAMPLEMESSAGE), "Subject: x");
    // The IMAP folder is expected in TEXT0, still untrimmed.
    EXPECT_EQ(rs.m_TEXT[0], "   ");
}

TEST_F(ConnectionFieldsTest, OdbcIsStoredEncrypted)
{
    const int id = addConnection();
    const QString plain = "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;UID=me;PWD=s3cr3t;";
    EXPECT_TRUE(SetConnectionOdbc(id, plain).ok());
    EXPECT_EQ(GetConnectionOdbc(id), plain);
    CTAVROLIN_CONNECTS rs(configDatabase());
    rs.m_filter = RecordFilter::byId(id);
    ASSERT_TRUE(rs.Open().ok());
    const QString stored = LoadTextFromBinary(rs.m_ODBC);
    // The comparison only works because EncryptText is deterministic for a given piece.
    EXPECT_EQ(stored, EncryptText(plain));
    EXPECT_FALSE(stored.contains("s3cr3t"));

    EXPECT_TRUE(SetConnectionOdbc(id, "").ok());
    EXPECT_EQ(GetConnectionOdbc(id), "");
    ASSERT_TRUE(rs.Requery().ok());
    // Empty plain text is stored as StoreTextInBinary(""), with no cipher text.
    EXPECT_EQ(rs.m_ODBC, StoreTextInBinary(""));

    // A value that does not decrypt reads as empty.
    ASSERT_TRUE(rs.Edit().ok());
    // Writes a value that does not decrypt straight into the column, bypassing SetConnectionOdbc.
    rs.m_ODBC = StoreTextInBinary("garbage");
    ASSERT_TRUE(rs.Update().ok());
    EXPECT_EQ(GetConnectionOdbc(id), "");
}

TEST_F(ConnectionFieldsTest, EmptyFilterReadsAsStar)
{
    const int id = addConnection();
    int account = 99;
    QString filter;
    GetConnectionAccount(id, account, filter);
    // A new row reads account -1, and its empty filter reads as "*".
    EXPECT_EQ(account, -1);
    EXPECT_EQ(filter, "*");
    // A filter made only of blanks also reads back as "*".
    EXPECT_TRUE(SetConnectionAccount(id, 3, "  ").ok());
    GetConnectionAccount(id, account, filter);
    EXPECT_EQ(account, 3);
    EXPECT_EQ(filter, "*");
}

TEST_F(ConnectionFieldsTest, MissingRowOrClosedDatabaseDoesNothing)
{
    const int id = addConnection();
    // Setting a row that does not exist reports success but writes nothing, and the getters leave
    // their out-parameters untouched.
    EXPECT_TRUE(SetConnectionName(id + 100, "ghost").ok());
    EXPECT_EQ(GetConnectionName(id + 100), "");
    int mode = 7;
    QString folder = "keep";
    GetConnectionOldMessages(id + 100, mode, folder);
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(folder, "keep");
    int account = 5;
    QString filter = "f";
    GetConnectionAccount(id + 100, account, filter);
    EXPECT_EQ(account, 5);
    EXPECT_EQ(filter, "f");
    EXPECT_EQ(GetConnectionName(id), "c");

    // With no reachable database the operations fail quietly.
    configDatabase().close();
    const QString connect = configDatabase().connectString();
    // Points the connect string at a file in a folder that does not exist, so the automatic reopen
    // fails.
    configDatabase().setConnectString("DRIVER={SQLite3};Database=" + m_home.path() + "/none/x.db;NoCreat=1");
    EXPECT_EQ(GetConnectionName(id), "");
    EXPECT_FALSE(SetConnectionName(id, "lost").ok());
    configDatabase().setConnectString(connect);
    // Restoring the string lets the next call reopen the real database and read "c" again.
    EXPECT_EQ(GetConnectionName(id), "c");
}

}  // namespace
