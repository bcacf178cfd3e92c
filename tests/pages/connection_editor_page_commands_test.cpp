// The connection editor page's commands through the dispatcher: they act on the connection it shows and
// store what their dialogs give.
#include "PageCommandDispatcherTest.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionDetails.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "support/SqlProbe.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with one connection named Orders, made the window's current connection, which
// the editor commands act on.
class EditorCommands : public PageCommandDispatcherTest
{
protected:
    void SetUp() override
    {
        PageCommandDispatcherTest::SetUp();
        // A failed add gives -1, and the assertion below stops the test before any command runs.
        m_id = AddConnection("Orders").valueOr(-1);
        ASSERT_GT(m_id, 0);
        m_window.currentConnection = m_id;
    }

    // The editor page of the fixture's connection, which a successful command shows again.
    PageRef editor() const { return PageRef::connectionEditor(m_id); }

    int m_id = -1;
};

TEST_F(EditorCommands, DialogsArePresetFromTheRowAndTheirValuesStored)
{
    ASSERT_TRUE(SetConnectionImapFolder(m_id, "In&box"));
    ASSERT_TRUE(SetConnectionOldMessages(m_id, 2, "Done"));
    // Markup and placeholder-like text in the answers check that the values are stored verbatim.
    m_window.connectionName = [](PageContext::NameDialog, const QString&) { return std::optional<QString>("B<2>"); };
    m_window.imapSource = [](const QString&) { return std::optional<QString>("#NAME#\"x\""); };
    // The answer is mode 1 with an empty folder, so the stored folder "Done" is replaced by "".
    m_window.oldMessages = [](const OldMessageSetting&) { return std::optional(OldMessageSetting{1, {}}); };
    click("editconname");
    click("editconimapsource");
    click("editconoldmsg");
    // Each dialog was preset from the stored row, recorded as kind and value joined by "|". The
    // old-message dialog got mode and folder separated by a blank.
    EXPECT_EQ(m_window.connectionDialogs,
              QStringList({"name|Orders", "imapsource|In&box", "oldmessages|2 Done"}));
    EXPECT_EQ(GetConnectionName(m_id), "B<2>");
    EXPECT_EQ(GetConnectionImapFolder(m_id), "#NAME#\"x\"");
    int mode = -1;
    QString folder = "(none)";
    GetConnectionOldMessages(m_id, mode, folder);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(folder, "");
    // Each of the three confirmed dialogs shows the editor again once.
    EXPECT_EQ(m_window.pages, QList<PageRef>({editor(), editor(), editor()}));
}

TEST_F(EditorCommands, CancelledDialogsStoreNothingAndStayOnThePage)
{
    // No answers are set for these dialogs, and the test expects each of them to act as cancelled.
    for (const char* command : {"editconname", "editconimapsource", "editconoldmsg", "editconaccount"})
        click(command);
    EXPECT_EQ(m_window.connectionDialogs.size(), 4);
    // The account dialog is recorded with the connection's id rather than a stored value.
    EXPECT_EQ(m_window.connectionDialogs.last(), QString("account|%1").arg(m_id));
    EXPECT_EQ(GetConnectionName(m_id), "Orders");
    EXPECT_TRUE(m_window.pages.isEmpty());
}

TEST_F(EditorCommands, SwitchesHelpCopyAndDelete)
{
    click("disableeditcon");
    // The fixture's connection is the only one, so index 0 is the one just switched.
    EXPECT_FALSE(ReadConnections().value()[0].enabled);
    click("editconsaveeml");  // a new connection keeps no copies: now it does
    EXPECT_EQ(ReadConnectionDetails(m_id).value()->saveEmlFlag, 0);
    // Each switch stores its value and shows the editor again.
    EXPECT_EQ(m_window.pages, QList<PageRef>({editor(), editor()}));
    click("editconsilent");
    // The silent command opens the address held in slot 334 and shows no page.
    EXPECT_EQ(m_window.opened, QList<QUrl>({QUrl(text(334))}));

    m_window.answer = false;
    click("copyeditcon");
    click("deleteeditcon");
    EXPECT_EQ(ReadConnections().value().size(), 1u);
    // Each question is a slot's text followed by the connection name, then "|" and a second slot's
    // text. With both declined, no copy is made and nothing is deleted.
    EXPECT_EQ(m_window.questions, QStringList({text(522) + " Orders|" + text(523), text(146) + " Orders|" + text(147)}));
    m_window.answer = true;
    m_window.currentConnection = m_id;
    click("copyeditcon");
    EXPECT_EQ(ReadConnections().value().size(), 2u);
    m_window.currentConnection = m_id;
    click("deleteeditcon");
    const auto left = ReadConnections().value();
    ASSERT_EQ(left.size(), 1u);
    // The copy is named with slot 520's text before the original name, and deleting the original
    // leaves only the copy.
    EXPECT_EQ(left[0].name, text(520) + " Orders");
    // Copy and delete each lead to the connections list, after the two editor pages from the
    // switches.
    EXPECT_EQ(m_window.pages.mid(2), QList<PageRef>({PageRef::connections(), PageRef::connections()}));
}

TEST_F(EditorCommands, WithoutAnEditorShownNothingHappens)
{
    // -1 means no editor is shown, so every command here must do nothing, even with a name dialog
    // ready to answer.
    m_window.currentConnection = -1;
    m_window.connectionName = [](PageContext::NameDialog, const QString&) { return std::optional<QString>("x"); };
    for (const char* command : {"closeeditcon", "deleteeditcon", "enableeditcon", "editconname", "editconsaveeml"})
        click(command);
    EXPECT_TRUE(m_window.pages.isEmpty());
    EXPECT_TRUE(m_window.questions.isEmpty());
    EXPECT_TRUE(m_window.connectionDialogs.isEmpty());
}

// The target and table commands: a new string drops the table and map of the old one, the same string
// keeps them; the table dialog stores its choice; a reset drops map and sample and stores the table chosen
// then, or none when the dialog is cancelled.
TEST_F(EditorCommands, TargetAndTableDialogsStoreWhatIsConfirmed)
{
    const QString first = "DRIVER={SQLite3};Database=/tmp/a.db";
    const QString map = "<TAVROLIN_NOF>0</TAVROLIN_NOF>";
    ASSERT_TRUE(SetConnectionOdbc(m_id, first));
    ASSERT_TRUE(SetConnectionTable(m_id, "orders"));
    ASSERT_TRUE(SetConnectionFields(m_id, map));
    ASSERT_TRUE(SetConnectionSampleMessage(m_id, "<p>sample</p>"));

    // No target has been chosen yet, so this dialog is cancelled and stores nothing.
    click("editconodbc");  // cancelled
    m_window.chosenTarget = first;
    click("editconodbc");
    // Both target dialogs were preset with the stored string.
    EXPECT_EQ(m_window.targetDialogs, QStringList({first, first}));
    // Confirming the same string keeps the table and the field map.
    EXPECT_EQ(GetConnectionTable(m_id), "orders");
    EXPECT_EQ(GetConnectionFields(m_id), map);
    m_window.chosenTarget = "DRIVER={SQLite3};Database=/tmp/b.db";
    click("editconodbc");
    EXPECT_EQ(GetConnectionOdbc(m_id), "DRIVER={SQLite3};Database=/tmp/b.db");
    // A different string clears the table and the field map of the old target.
    EXPECT_EQ(GetConnectionTable(m_id), "");
    EXPECT_EQ(GetConnectionFields(m_id), "");
    // Only the two confirmed target dialogs show the editor again; the cancelled one does not.
    EXPECT_EQ(m_window.pages, QList<PageRef>({editor(), editor()}));

    m_window.chosenTable = TableChoice{"invoices", map};
    click("editcontable");
    EXPECT_EQ(GetConnectionTable(m_id), "invoices");
    EXPECT_EQ(GetConnectionFields(m_id), map);
    // The table dialog gets target, table and a third part joined by "|"; the table is empty here
    // after the target change.
    EXPECT_EQ(m_window.tableDialogs.last(), "DRIVER={SQLite3};Database=/tmp/b.db||");

    m_window.answer = false;
    click("editconresettable");
    // A declined reset question keeps the map, table and sample.
    EXPECT_EQ(GetConnectionFields(m_id), map) << "No keeps everything";
    m_window.answer = true;
    // With the table dialog cancelled, the reset stores no table.
    m_window.chosenTable.reset();
    click("editconresettable");
    // The reset presets the table dialog with the table stored before it, "invoices".
    EXPECT_EQ(m_window.tableDialogs.last(), "DRIVER={SQLite3};Database=/tmp/b.db|invoices|");
    EXPECT_EQ(GetConnectionTable(m_id), "");
    EXPECT_EQ(GetConnectionFields(m_id), "");
    const int empty = AddConnection("empty sample").valueOr(-1);
    ASSERT_TRUE(SetConnectionSampleMessage(empty, QString()));
    // The query yields 1 when the reset connection's sample equals that of a connection given an
    // empty sample, so the reset stored the same empty value.
    EXPECT_EQ(SqlProbe::scalar(configDatabase().connectString(),
                               QStringLiteral("SELECT a.SAMPLEMESSAGE = b.SAMPLEMESSAGE FROM TAVROLIN_CONNECTS a, "
                                              "TAVROLIN_CONNECTS b WHERE a.ID=%1 AND b.ID=%2")
                                   .arg(m_id)
                                   .arg(empty)),
              1);
    // Four pages: two from confirmed targets, one from the table choice and one from the confirmed
    // reset; the declined reset adds none.
    EXPECT_EQ(m_window.pages.size(), 4);
}

TEST_F(EditorCommands, ARefusedSaveIsShownAndClaimsNoPage)
{
    // Every update to the connections table fails with "no writes". Both commands must then show a
    // message holding that text, keep the old name and show no page.
    ASSERT_TRUE(SqlProbe::refuseUpdates(configDatabase().connectString(), "TAVROLIN_CONNECTS", "no writes").ok());
    m_window.connectionName = [](PageContext::NameDialog, const QString&) { return std::optional<QString>("New"); };
    click("editconname");
    click("editconsaveeml");
    EXPECT_EQ(GetConnectionName(m_id), "Orders");
    EXPECT_TRUE(m_window.pages.isEmpty());
    ASSERT_EQ(m_window.messages.size(), 2);
    for (const QString& message : m_window.messages)
        EXPECT_TRUE(message.contains("no writes")) << qPrintable(message);
}

}  // namespace
