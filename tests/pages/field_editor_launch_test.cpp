// The field editor opened by the editor page's commands on the stored map and sample.
#include "PageCommandDispatcherTest.h"
#include "engine/FieldMap.h"
#include "pages/FieldEditorModel.h"
#include "store/AccountRecords.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "store/StoredText.h"
#include "support/SqlProbe.h"

#include <gtest/gtest.h>

namespace {

// The field editor's commands on the editor page: the columns refreshed first, then the editor on the
// stored map and sample, with the column of the link's field shown alone.
class FieldEditorCommands : public PageCommandDispatcherTest
{
protected:
    // Each test starts from one connection with an account, a map of three columns (Order, Name,
    // Total) and a stored sample, set as the window's current connection so the editor-page
    // commands act on it.
    void SetUp() override
    {
        PageCommandDispatcherTest::SetUp();
        m_connection = AddConnection("c").valueOr(-1);
        const int account = InsertAccount(NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993})
                                .valueOr(-1);
        ASSERT_TRUE(SetConnectionAccount(m_connection, account, "*").ok());
        FieldMap map;
        for (const char* name : {"Order", "Name", "Total"})
            map.AppendColumn(FieldColumn{1, 50, 0, 12, 0, name});
        ASSERT_TRUE(SetConnectionFields(m_connection, map.Save()).ok());
        ASSERT_TRUE(SetConnectionSampleMessage(m_connection, "<!-- START -->\nOrder:&nbsp;1\n<!-- END -->").ok());
        // The editor-page links carry no connection id; they act on this current connection.
        m_window.currentConnection = m_connection;
    }

    int m_connection = -1;
};

TEST_F(FieldEditorCommands, FieldLinkShowsThatColumnAloneAfterTheRefresh)
{
    // Field 1 counts from 0, so it is the column "Name"; the refresh step text(1323) runs before
    // the editor opens, and the editor page is redrawn once.
    click("editconfield?1");
    ASSERT_EQ(m_window.fieldEditors.size(), 1);
    const FieldEditorInput& input = m_window.fieldEditors[0];
    EXPECT_EQ(input.connectionId, m_connection);
    EXPECT_EQ(input.focusColumn, "Name");
    EXPECT_EQ(input.map.fieldCount(), 3);
    EXPECT_EQ(input.samplePage, "<!-- START -->\nOrder:&nbsp;1\n<!-- END -->");
    EXPECT_EQ(m_window.targetSteps, QStringList({text(1323)}));
    EXPECT_EQ(m_window.pages, QList<PageRef>({PageRef::connectionEditor(m_connection)}));

    // The wizard command opens the editor with no column in focus, and it runs the refresh a
    // second time.
    click("editconrunwiz");
    ASSERT_EQ(m_window.fieldEditors.size(), 2);
    EXPECT_EQ(m_window.fieldEditors[1].focusColumn, QString());
    EXPECT_EQ(m_window.targetSteps.size(), 2);
}

TEST_F(FieldEditorCommands, FieldLinkKeepsItsColumnWhenTheRefreshMovesTheColumns)
{
    // The page showed Order, Name, Total; the table gained a column in front since.
    const QString target = SqlProbe::sqliteConnectString(m_home.path() + "/moved.db");
    ASSERT_TRUE(SqlProbe::execute(target, "CREATE TABLE orders (Added INTEGER, \"Order\" INTEGER, Name TEXT, Total TEXT)").ok());
    ASSERT_TRUE(SetConnectionOdbc(m_connection, target).ok());
    ASSERT_TRUE(SetConnectionTable(m_connection, "orders").ok());
    // Field 1 is still read as "Name", the column the page showed at that index, even though the
    // refresh has moved it.
    click("editconfield?1");
    ASSERT_EQ(m_window.fieldEditors.size(), 1);
    const FieldEditorInput& input = m_window.fieldEditors[0];
    ASSERT_EQ(input.map.fieldCount(), 4);
    // The refreshed map has four fields with "Added" first, so index 1 now holds "Order" while the
    // focus stays on "Name".
    EXPECT_EQ(input.map.m_fields.at(1).column.name, "Order");
    EXPECT_EQ(input.focusColumn, "Name");
}

TEST_F(FieldEditorCommands, AFieldOutOfRangeDoesNothing)
{
    // With three fields only indexes 0 to 2 are valid; 3, -1 and 99 open nothing, run no refresh
    // and redraw no page.
    for (const char* link : {"editconfield?3", "editconfield?-1", "editconfield?99"})
        click(link);
    EXPECT_TRUE(m_window.fieldEditors.isEmpty());
    EXPECT_TRUE(m_window.targetSteps.isEmpty());
    EXPECT_TRUE(m_window.pages.isEmpty());
}

TEST_F(FieldEditorCommands, WithoutAnAccountTheEditorDoesNotOpenAndSaysWhy)
{
    ASSERT_TRUE(SetConnectionAccount(m_connection, -1, "*").ok());
    // An account id of -1 and, below, an account that was deleted both keep the editor closed and
    // show text(1380) under text(305), once for each click.
    click("editconrunwiz");
    const int gone = InsertAccount(NewAccount{"bert@example.org", "imap.example.org", ServerType::ImapSsl, 993}).valueOr(-1);
    ASSERT_TRUE(SetConnectionAccount(m_connection, gone, "*").ok());
    ASSERT_TRUE(DeleteAccount(gone));
    click("editconfield?0");
    EXPECT_TRUE(m_window.fieldEditors.isEmpty());
    EXPECT_EQ(m_window.messages, QStringList(2, text(1380) + "|" + text(305)));
}

TEST_F(FieldEditorCommands, OkStoresMapAndSampleAndAFailedWriteComesBack)
{
    // This callback stands for the user pressing OK: it changes the rule of field 0, replaces the
    // sample and saves both through the model.
    m_window.fieldEditorOk = [](const FieldEditorInput& input) {
        FieldEditorModel model(input.map, input.samplePage);
        model.applyRule(0, {FieldMode::Text, " Order: ", "", "", ""});
        model.setSamplePage("new sample");
        return model.save(input.connectionId).ok();
    };
    click("editconrunwiz");
    FieldMap stored;
    stored.Load(GetConnectionFields(m_connection));
    // The marker " Order: " is stored trimmed to "Order:".
    EXPECT_EQ(stored.m_fields.at(0).rule.startMarker, "Order:");
    CTAVROLIN_CONNECTS row(configDatabase());
    ASSERT_TRUE(row.ReadById(m_connection));
    EXPECT_EQ(LoadTextFromBinary(row.m_SAMPLEMESSAGE), "new sample");

    // Once updates are refused, saving straight through the model fails, and its error carries the
    // refusal text.
    ASSERT_TRUE(SqlProbe::refuseUpdates(configDatabase().connectString(), "TAVROLIN_CONNECTS", kRefusal).ok());
    FieldEditorModel model(stored, "other sample");
    const Status saved = model.save(m_connection);
    EXPECT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().contains(kRefusal)) << qPrintable(saved.error());
}

}  // namespace
