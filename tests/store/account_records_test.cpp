/*
 * Tests the functions that insert, save, read, list and delete mail accounts, using the fixture's
 * configuration database. The fixture writes rows directly through CTAVROLIN_ACCOUNTS and reads
 * them back the same way, so each test checks what the functions under test store and report,
 * independently of those functions.
 */
#include "store/support/ConfigDbFixture.h"

#include "store/AccountRecords.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/ConfigDatabase.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"

namespace {

class AccountRecordsTest : public ConfigDbFixture
{
protected:
    // The row as stored, read past the record operations under test.
    static CTAVROLIN_ACCOUNTS* row(CTAVROLIN_ACCOUNTS& rs, int id)
    {
        // Returns a pointer into rs, so rs must outlive it; nullptr when no row has the id, which
        // callers assert against before use.
        rs.m_filter = RecordFilter::byId(id);
        EXPECT_TRUE(rs.Open().ok());
        return rs.IsEOF() ? nullptr : &rs;
    }
    static int addRaw(int type, const QString& email)
    {
        CTAVROLIN_ACCOUNTS rs(configDatabase());
        EXPECT_TRUE(rs.Open().ok());
        EXPECT_TRUE(rs.AddNew().ok());
        rs.m_TYPE = type;
        rs.m_EMAIL = email;
        // 37 differs from the 100 a new account gets, so a test can see that a save keeps the
        // batch size.
        rs.m_MAXMSG = 37;
        EXPECT_TRUE(rs.Update().ok());
        return rs.m_ID;
    }
};

TEST_F(AccountRecordsTest, ANewAccountHasTheDefaultsAndWhatTheDetectionFound)
{
    // The test expects Pop3Ssl to be stored as server type 4, with type and mode 0, a batch size
    // of 100 and empty credentials.
    const Result<int> id = InsertAccount({"anna@example.org", "imap.example.org", ServerType::Pop3Ssl, 995});
    ASSERT_TRUE(id.ok()) << qPrintable(id.error());
    CTAVROLIN_ACCOUNTS rs(configDatabase());
    const CTAVROLIN_ACCOUNTS* account = row(rs, id.value());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->m_TYPE, 0);
    EXPECT_EQ(account->m_MODE, 0);
    EXPECT_EQ(account->m_MAXMSG, 100);
    EXPECT_EQ(account->m_EMAIL, "anna@example.org");
    EXPECT_EQ(account->m_SERVER, "imap.example.org");
    EXPECT_EQ(account->m_SERVERTYPE, 4);
    EXPECT_EQ(account->m_Port, 995);
    EXPECT_TRUE(LoadTextFromBinary(account->m_USER).isEmpty());
    EXPECT_TRUE(LoadTextFromBinary(account->m_PASS).isEmpty());
}

TEST_F(AccountRecordsTest, ThePlaceholderAddressIsRefused)
{
    // The placeholder is refused even with spaces around it.
    EXPECT_FALSE(InsertAccount({" NEW_DRAVIK_TAVROLIN_NEW ", "h", ServerType::ImapSsl, 993}).ok());
    const int id = InsertAccount({"a@b.c", "h", ServerType::ImapSsl, 993}).valueOr(-1);
    AccountSettings account;
    account.email = "NEW_DRAVIK_TAVROLIN_NEW";
    // A save that would set the placeholder fails, and the stored address stays as it was.
    EXPECT_FALSE(SaveAccountSettings(id, account).ok());
    EXPECT_EQ(GetAccountEmail(id), "a@b.c");
}

TEST_F(AccountRecordsTest, SavingEncryptsTheCredentialsAndKeepsTheBatchSize)
{
    const int id = addRaw(3, "old@example.org");
    AccountSettings account;
    account.serverType = ServerType::ImapStartTls;
    account.server = "mail.example.org";
    account.port = 1143;
    // Quotes, a semicolon and non-ASCII characters in the credentials must survive encryption and
    // reading back.
    account.user = QString::fromUtf8("jörg \"quoted\"; user");
    account.password = QString::fromUtf8("pä'ss;\"wort\xF0\x9F\x94\x91");
    account.email = "new@example.org";
    account.onlyToThisAddress = true;
    ASSERT_TRUE(SaveAccountSettings(id, account).ok());

    CTAVROLIN_ACCOUNTS rs(configDatabase());
    const CTAVROLIN_ACCOUNTS* stored = row(rs, id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_MAXMSG, 37);
    // Type 3 from addRaw comes back as 0, and with onlyToThisAddress set the test expects mode 1.
    EXPECT_EQ(stored->m_TYPE, 0);
    EXPECT_EQ(stored->m_MODE, 1);
    EXPECT_EQ(stored->m_SERVERTYPE, 2);
    EXPECT_EQ(stored->m_Port, 1143);
    // Neither the stored text nor the raw bytes may contain a piece of the user name or the
    // password.
    for (const QByteArray& column : {stored->m_USER, stored->m_PASS}) {
        const QString text = LoadTextFromBinary(column);
        EXPECT_FALSE(text.contains("user") || text.contains("wort")) << "no credential in clear";
        EXPECT_FALSE(column.contains("wort") || column.contains("user"));
    }
    EXPECT_EQ(DecryptText(LoadTextFromBinary(stored->m_PASS)), account.password);

    const auto read = ReadAccountSettings(id);
    ASSERT_TRUE(read.ok() && read.value().has_value());
    EXPECT_EQ(read.value()->user, account.user);
    EXPECT_EQ(read.value()->password, account.password);
    EXPECT_EQ(read.value()->email, "new@example.org");
    EXPECT_TRUE(read.value()->onlyToThisAddress);
}

TEST_F(AccountRecordsTest, AnEmptyPasswordIsStoredAsTheEmptyText)
{
    const int id = addRaw(0, "a@example.org");
    AccountSettings account;
    account.email = "a@example.org";
    ASSERT_TRUE(SaveAccountSettings(id, account).ok());
    EXPECT_TRUE(ReadAccountSettings(id).value()->password.isEmpty());
    CTAVROLIN_ACCOUNTS rs(configDatabase());
    // An empty password is stored as the plain stored form of the empty text, equal byte for byte,
    // not as an encrypted value.
    EXPECT_EQ(row(rs, id)->m_PASS, StoreTextInBinary(QString()));
}

TEST_F(AccountRecordsTest, ListsTheMailAccountsOnThePageAndEveryAccountInTheCombo)
{
    addRaw(0, "zeta@example.org");
    // The type 1 row is left out of the mail account list but is in the full list and found by
    // GetAccountEmail; both lists come back ordered by email.
    const int hidden = addRaw(1, "hidden@example.org");
    addRaw(0, "Alpha@example.org");
    const auto emails = [](AccountList which) {
        QStringList list;
        const auto accounts = ReadAccounts(which);
        for (const AccountEntry& account : accounts.value())
            list << account.email;
        return list;
    };
    const QStringList page = emails(AccountList::MailAccounts);
    EXPECT_EQ(page, QStringList({"Alpha@example.org", "zeta@example.org"}));
    EXPECT_EQ(emails(AccountList::All), QStringList({"Alpha@example.org", "hidden@example.org", "zeta@example.org"}));
    EXPECT_EQ(GetAccountEmail(hidden), "hidden@example.org");
}

TEST_F(AccountRecordsTest, MissingIdsChangeNothing)
{
    int serverType = -7;
    // For an unknown id the out parameter keeps its -7, delete and save still report success,
    // reading gives no value, and the list is empty.
    EXPECT_EQ(GetAccountEmail(4242, &serverType), QString());
    EXPECT_EQ(serverType, -7);
    EXPECT_TRUE(DeleteAccount(4242));
    EXPECT_TRUE(SaveAccountSettings(4242, AccountSettings{}).ok());
    EXPECT_FALSE(ReadAccountSettings(4242).value().has_value());
    EXPECT_TRUE(ReadAccounts(AccountList::All).value().empty());
}

TEST_F(AccountRecordsTest, DeleteRemovesTheRow)
{
    const int id = addRaw(0, "a@example.org");
    // GetAccountEmail also fills in the stored server type, which addRaw leaves at the 0 the test
    // expects.
    int serverType = -1;
    EXPECT_EQ(GetAccountEmail(id, &serverType), "a@example.org");
    EXPECT_EQ(serverType, 0);
    EXPECT_TRUE(DeleteAccount(id));
    EXPECT_EQ(GetAccountEmail(id), QString());
}

}  // namespace
