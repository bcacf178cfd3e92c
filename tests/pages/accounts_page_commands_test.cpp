// The accounts page's commands through the dispatcher: add, edit, delete through the window's dialogs,
// read back from the configuration database.
#include "PageCommandDispatcherTest.h"
#include "store/AccountRecords.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"
#include "support/SqlProbe.h"
#include "tools/ConfigSeed.h"

#include <gtest/gtest.h>

namespace {

// Both cancel points are covered: the first click runs before any detected account is set, the
// second gets past detection and is then declined at the account dialog. Neither may write a row
// or show the accounts page again.
TEST_F(PageCommandDispatcherTest, AddAccountCancelledAtEitherDialogLeavesNoRow)
{
    click("addaccount");  // detection cancelled
    m_window.detected = NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993};
    AccountSettings shown;
    // The dialog stores what it was handed before declining, so the test can check afterwards
    // which values it was preset with.
    m_window.editAccount = [&](const AccountSettings& account) -> std::optional<AccountSettings> {
        shown = account;
        return std::nullopt;
    };
    click("addaccount");  // account dialog cancelled
    EXPECT_TRUE(ReadAccounts(AccountList::All).value().empty());
    // No accounts page is expected after either cancelled click; compare the count of 1 after a
    // confirmed add.
    EXPECT_EQ(m_window.shown(PageRef::accounts()), 0);
    // The dialog showed the new account's values.
    EXPECT_EQ(shown.email, "anna@example.org");
    EXPECT_EQ(shown.server, "imap.example.org");
    EXPECT_EQ(shown.serverType, ServerType::ImapSsl);
    EXPECT_EQ(shown.port, 993);
    // Detection supplies address, server, type and port only, so user and password reach the
    // dialog empty.
    EXPECT_TRUE(shown.user.isEmpty() && shown.password.isEmpty());
}

TEST_F(PageCommandDispatcherTest, AddAccountConfirmedStoresTheDialogsValuesEncrypted)
{
    // Detection leaves the server empty and the dialog fills it in, so the stored server must be
    // the dialog's value, not the detected one.
    m_window.detected = NewAccount{"anna@example.org", "", ServerType::ImapSsl, 993};
    m_window.editAccount = [](AccountSettings account) -> std::optional<AccountSettings> {
        account.server = "mail.example.org";
        account.user = "anna";
        // A semicolon, both quote kinds and a newline make sure the password comes back exactly
        // after encryption and storage.
        account.password = "s3cret;\"'\n";
        return account;
    };
    click("addaccount");
    EXPECT_EQ(m_window.shown(PageRef::accounts()), 1);
    const auto accounts = ReadAccounts(AccountList::MailAccounts).value();
    ASSERT_EQ(accounts.size(), 1u);
    // The raw record is opened by id so the stored bytes can be checked directly, rather than the
    // decrypted values the read functions return.
    CTAVROLIN_ACCOUNTS rs(configDatabase());
    rs.m_filter = RecordFilter::byId(accounts[0].id);
    ASSERT_TRUE(rs.Open().ok() && !rs.IsEOF());
    EXPECT_EQ(rs.m_EMAIL, "anna@example.org");
    EXPECT_EQ(rs.m_SERVER, "mail.example.org");
    // The dialog never sets MAXMSG, so the expected 100 comes from the add itself.
    EXPECT_EQ(rs.m_MAXMSG, 100);
    // The stored password bytes must not hold the plain text, yet decrypting them must give it
    // back unchanged.
    EXPECT_FALSE(LoadTextFromBinary(rs.m_PASS).contains("s3cret"));
    EXPECT_EQ(DecryptText(LoadTextFromBinary(rs.m_PASS)), "s3cret;\"'\n");
    EXPECT_EQ(DecryptText(LoadTextFromBinary(rs.m_USER)), "anna");
    // The password must not appear anywhere in the activity log either.
    EXPECT_FALSE(appSettings().activityLog().listLines().join('\n').contains("s3cret"));
}

TEST_F(PageCommandDispatcherTest, EditAndDeleteAccount)
{
    // Type 3 in the seed is what the dialog later sees as Pop3Plain.
    ConfigSeed::Account seeded{"orders@demo.example", 3, "pop.example.org", 110, "orders", "pw", 37, 0};
    const int id = ConfigSeed::AddAccount(configDatabase(), seeded).valueOr(-1);
    AccountSettings shown;
    // Only the password is changed, so reading it back shows that the confirmed dialog's values
    // were stored.
    m_window.editAccount = [&](AccountSettings account) -> std::optional<AccountSettings> {
        shown = account;
        account.password = "new password";
        return account;
    };
    click("editaccount?" + QString::number(id));
    EXPECT_EQ(shown.user, "orders");
    EXPECT_EQ(shown.password, "pw");
    EXPECT_EQ(shown.serverType, ServerType::Pop3Plain);
    EXPECT_EQ(ReadAccountSettings(id).value()->password, "new password");
    EXPECT_EQ(m_window.shown(PageRef::accounts()), 1);
    // A declined edit must not show the page again, so the count stays at 1.
    m_window.editAccount = [](const AccountSettings&) { return std::nullopt; };
    click("editaccount?" + QString::number(id));
    EXPECT_EQ(m_window.shown(PageRef::accounts()), 1);

    // A connection that uses the account keeps its id.
    const int connection = AddConnection("c").valueOr(-1);
    EXPECT_TRUE(SetConnectionAccount(connection, id, "").ok());
    // With the question declined, the account and its address stay.
    m_window.answer = false;
    click("deleteaccount?" + QString::number(id));
    EXPECT_EQ(GetAccountEmail(id), "orders@demo.example");
    m_window.answer = true;
    click("deleteaccount?" + QString::number(id));
    EXPECT_EQ(GetAccountEmail(id), QString());
    // Both delete clicks asked the same question: the texts of slots 132 and 133 joined by "|".
    EXPECT_EQ(m_window.questions, QStringList(2, text(132) + "|" + text(133)));
    EXPECT_EQ(m_window.shown(PageRef::accounts()), 2);
    int accountId = 0;
    QString filter;
    GetConnectionAccount(connection, accountId, filter);
    // Deleting the account does not touch the connection, which still holds the removed account's
    // id.
    EXPECT_EQ(accountId, id);
}

TEST_F(PageCommandDispatcherTest, ARefusedAccountSaveIsShownAndANewAccountStays)
{
    // Only updates to the accounts table are refused with the text "no writes". The add's first
    // write still creates the row, while storing the dialog's values fails.
    ASSERT_TRUE(SqlProbe::refuseUpdates(configDatabase().connectString(), "TAVROLIN_ACCOUNTS", "no writes").ok());
    m_window.detected = NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993};
    m_window.editAccount = [](AccountSettings account) -> std::optional<AccountSettings> {
        account.user = "anna";
        return account;
    };
    click("addaccount");
    // The list shows the account as far as it was written, so that it can be edited again.
    const auto accounts = ReadAccounts(AccountList::MailAccounts).value();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].email, "anna@example.org");
    // After the failed save the accounts page is still shown once, so the partly written account
    // can be reached.
    EXPECT_EQ(m_window.pages, QList<PageRef>({PageRef::accounts()}));
    ASSERT_EQ(m_window.messages.size(), 1);
    EXPECT_TRUE(m_window.messages[0].contains("no writes")) << qPrintable(m_window.messages[0]);

    // Editing that account meets the same refusal: a second message, no further page, and the user
    // still empty.
    click("editaccount?" + QString::number(accounts[0].id));
    EXPECT_EQ(m_window.pages.size(), 1);
    ASSERT_EQ(m_window.messages.size(), 2);
    EXPECT_TRUE(m_window.messages[1].contains("no writes")) << qPrintable(m_window.messages[1]);
    EXPECT_TRUE(ReadAccountSettings(accounts[0].id).value()->user.isEmpty());
}

}  // namespace
