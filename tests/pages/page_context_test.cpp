// The window's page context reports a write the configuration database refuses.
#include "PageCommandDispatcherTest.h"
#include "store/AccountRecords.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "support/ParamName.h"
#include "support/SqlProbe.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One setter under test: name labels the case, table is where updates are refused, and call runs
// the setter on the ids it is given and returns its Status.
struct Write
{
    const char* name;
    const char* table;  // the table whose updates are refused
    // Gets a connection id and an account id; each setter uses only the one it needs.
    std::function<Status(int connection, int account)> call;
};

// Every setter a page command uses, and those the pages still to come will use: a refusal reaches the
// window as a message with the database's own words.
class PageContextWrites : public PageCommandDispatcherTest, public ::testing::WithParamInterface<Write>
{
protected:
    // Makes two connections and two accounts. valueOr(-1) turns a failed insert into -1, so the
    // ASSERT_GT stops the test before any setter writes to a row that does not exist.
    void SetUp() override
    {
        PageCommandDispatcherTest::SetUp();
        for (int i = 0; i < 2; ++i) {
            m_connections[i] = AddConnection("c").valueOr(-1);
            m_accounts[i] = InsertAccount(NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993})
                                .valueOr(-1);
            ASSERT_GT(m_connections[i], 0);
            ASSERT_GT(m_accounts[i], 0);
        }
    }

    // Two alike, since a write that changes nothing writes nothing.
    int m_connections[2] = {-1, -1};
    int m_accounts[2] = {-1, -1};
};

// The first call, on pair 0, runs with no refusal and must succeed without a message. The refusal
// then goes on the table, and the second call uses pair 1, so the write still changes a row. It
// must fail with exactly one message: text 1317 and a line break, then kRefusal somewhere in it,
// and "|" plus text 1300 at the end.
TEST_P(PageContextWrites, ARefusedWriteIsShownWithTheDatabasesWords)
{
    const Write& write = GetParam();
    FakePageContext window;
    EXPECT_TRUE(window.Succeeded(write.call(m_connections[0], m_accounts[0])));
    EXPECT_TRUE(window.messages.isEmpty());

    // Installed only after the first call. Its ok() is asserted because without it the second call
    // would not be refused and the failure would be misleading.
    ASSERT_TRUE(SqlProbe::refuseUpdates(configDatabase().connectString(), write.table, kRefusal).ok());
    EXPECT_FALSE(window.Succeeded(write.call(m_connections[1], m_accounts[1])));
    ASSERT_EQ(window.messages.size(), 1);
    const QString& message = window.messages.first();
    EXPECT_TRUE(message.startsWith(text(1317) + "\n")) << qPrintable(message);
    EXPECT_TRUE(message.contains(kRefusal)) << qPrintable(message);
    EXPECT_TRUE(message.endsWith("|" + text(1300))) << qPrintable(message);
}

// The table name shared by every connection setter's row below.
const char* const kConnects = "TAVROLIN_CONNECTS";

// Each value differs from what SetUp stored, and the toggle always flips, so every call really
// writes.
const Write kWrites[] = {
    {"SetConnectionName", kConnects, [](int id, int) { return SetConnectionName(id, "renamed"); }},
    {"SetConnectionImapFolder", kConnects, [](int id, int) { return SetConnectionImapFolder(id, "Archive"); }},
    {"SetConnectionOldMessages", kConnects, [](int id, int) { return SetConnectionOldMessages(id, 2, "Done"); }},
    {"SetConnectionOdbc", kConnects,
     [](int id, int) { return SetConnectionOdbc(id, "DRIVER={SQLite3};Database=/tmp/x.db"); }},
    {"SetConnectionFields", kConnects, [](int id, int) { return SetConnectionFields(id, "<TAVROLIN_NOF>0</TAVROLIN_NOF>"); }},
    {"SetConnectionSampleMessage", kConnects, [](int id, int) { return SetConnectionSampleMessage(id, "Subject: x"); }},
    {"SetConnectionTable", kConnects, [](int id, int) { return SetConnectionTable(id, "orders"); }},
    {"SetConnectionAccount", kConnects,
     [](int id, int account) { return SetConnectionAccount(id, account, "<SENDER>x</SENDER>"); }},
    {"SetConnectionEnabled", kConnects, [](int id, int) { return SetConnectionEnabled(id, false); }},
    {"ToggleConnectionSaveEml", kConnects, [](int id, int) { return ToggleConnectionSaveEml(id); }},
    {"SaveAccountSettings", "TAVROLIN_ACCOUNTS",
     [](int, int account) {
         // The server differs from the one SetUp inserted, so the update changes the stored row.
         AccountSettings settings;
         settings.email = "anna@example.org";
         settings.server = "mail.example.org";
         settings.user = "anna";
         settings.password = "pw";
         return SaveAccountSettings(account, settings);
     }},
};

// ValuesIn runs the test once for each row of kWrites.
INSTANTIATE_TEST_SUITE_P(Setters, PageContextWrites, ::testing::ValuesIn(kWrites), ParamNameOfField());

}  // namespace
