// The connections page's commands through the dispatcher, each read back from the configuration database.
#include "PageCommandDispatcherTest.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"
#include "support/SqlProbe.h"

#include <gtest/gtest.h>

namespace {

// One connection goes through disable, enable, a refused copy and delete, an accepted copy, a copy
// of an unknown id and a final delete, and the questions the window was asked are checked
// together, in order, at the end.
TEST_F(PageCommandDispatcherTest, CopyEnableDisableAndDeleteConnection)
{
    // The name holds "<" and "&" so the later checks can show that it reaches the questions and
    // the copy's name as plain text, not escaped.
    const int id = AddConnection("A<B & C").valueOr(-1);
    // The page commands carry the connection's id as the query after "?": id 1 gives
    // "disableconnect?1".
    const QString link = "?" + QString::number(id);
    click("disableconnect" + link);
    EXPECT_EQ(ReadConnections().value()[0].enabled, false);
    click("enableconnect" + link);
    EXPECT_EQ(ReadConnections().value()[0].enabled, true);
    // Each enable or disable redraws the connections page once, so the pair gives two.
    EXPECT_EQ(m_window.shown(PageRef::connections()), 2);

    // With every question answered No, the copy and the delete both stop after asking, so one row
    // stays and no redraw is added.
    m_window.answer = false;
    click("copyconnect" + link);
    click("deleteconnect" + link);
    EXPECT_EQ(ReadConnections().value().size(), 1u);
    EXPECT_EQ(m_window.shown(PageRef::connections()), 2);
    m_window.answer = true;
    click("copyconnect" + link);
    // The unknown id still asks its question, with an empty name (the fourth entry " |" below),
    // and then adds nothing.
    click("copyconnect?9999");  // no such connection: nothing added
    const auto rows = ReadConnections().value();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(GetConnectionName(rows[1].id), "A<B & C");
    // The copy's name is text(520) in front of the original's; here the list reads back the copy
    // first and the original second.
    EXPECT_EQ(GetConnectionName(rows[0].id), text(520) + " A<B & C");
    click("deleteconnect" + link);
    EXPECT_EQ(ReadConnections().value().size(), 1u);
    // Five questions in click order: refused copy, refused delete, accepted copy, the copy of 9999
    // with its empty name, accepted delete.
    EXPECT_EQ(m_window.questions,
              QStringList({text(522) + " A<B & C|" + text(523), text(146) + " A<B & C|" + text(147),
                           text(522) + " A<B & C|" + text(523), text(522) + " |" + text(523),
                           text(146) + " A<B & C|" + text(147)}));
    // After a delete the next connection gets a new id.
    EXPECT_GT(AddConnection("next").valueOr(-1), rows[0].id);
}

TEST_F(PageCommandDispatcherTest, ExportThenImportThroughThePageCommands)
{
    const int id = AddConnection("Orders").valueOr(-1);
    EXPECT_TRUE(SetConnectionTable(id, "orders").ok());
    click("exportconnect?" + QString::number(id));  // chooser cancelled
    // A cancelled chooser leaves no message at all.
    EXPECT_TRUE(m_window.messages.isEmpty());
    m_window.exportFile = m_home.path() + "/orders.qvex.db";
    click("exportconnect?" + QString::number(id));
    // A successful export reports text(532) under the title text(531) and does not redraw the
    // page.
    EXPECT_EQ(m_window.messages, QStringList({text(532) + "|" + text(531)}));
    EXPECT_EQ(m_window.shown(PageRef::connections()), 0);

    click("importconnect");  // chooser cancelled
    EXPECT_EQ(m_window.shown(PageRef::connections()), 0);
    m_window.importFile = m_window.exportFile;
    click("importconnect");
    // Only the import that reads a file redraws the page; the cancelled chooser before it left the
    // count at 0.
    EXPECT_EQ(m_window.shown(PageRef::connections()), 1);
    EXPECT_EQ(m_window.targetSteps, QStringList({text(1460)}));  // read as the window's work on a target
    const auto rows = ReadConnections().value();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, "Orders");
    EXPECT_EQ(GetConnectionTable(rows[1].id), "orders");
    // The imported connection is a new row with its own, larger id, and it keeps the table stored
    // with the source.
    EXPECT_GT(rows[1].id, id);

    // Failures are shown by the page, with the text the store gives.
    m_window.messages.clear();
    m_window.messageIcons.clear();
    m_window.exportFile = appSettings().values().m_strDataFolder + "tavrolin.db";
    // This export is expected to fail with text(536) under text(531), shown with a Stop icon.
    click("exportconnect?" + QString::number(id));
    m_window.importFile = m_home.path() + "/missing.qvex.db";
    // An import from a file that does not exist fails with a message that begins with text(535),
    // carries the store's own text in between and ends with the title text(534).
    click("importconnect");
    ASSERT_EQ(m_window.messages.size(), 2);
    EXPECT_EQ(m_window.messages[0], text(536) + "|" + text(531));
    EXPECT_TRUE(m_window.messages[1].startsWith(text(535))) << m_window.messages[1].toStdString();
    EXPECT_TRUE(m_window.messages[1].endsWith("|" + text(534))) << m_window.messages[1].toStdString();
    EXPECT_EQ(m_window.messageIcons, QList<MessageIcon>({MessageIcon::Stop, MessageIcon::Stop}));
    // Neither failure redraws the page, so the count stays at the 1 left by the import above.
    EXPECT_EQ(m_window.shown(PageRef::connections()), 1);
}

// A cancelled import still runs to its end off the window's thread; it must not add the connection then.
TEST_F(PageCommandDispatcherTest, ACancelledImportAddsNothing)
{
    const int id = AddConnection("Orders").valueOr(-1);
    m_window.exportFile = m_home.path() + "/orders.qvex.db";
    click("exportconnect?" + QString::number(id));
    m_window.messages.clear();

    m_window.importFile = m_window.exportFile;
    // The fake window cancels the target work; the import's step is still recorded, but the test
    // expects no new row, no message and no redraw.
    m_window.cancelTargetWork = true;
    click("importconnect");
    EXPECT_EQ(m_window.targetSteps, QStringList({text(1460)}));
    EXPECT_EQ(ReadConnections().value().size(), 1u);
    EXPECT_TRUE(m_window.messages.isEmpty());
    EXPECT_EQ(m_window.shown(PageRef::connections()), 0);

    m_window.cancelTargetWork = false;  // the same file imports once not cancelled
    click("importconnect");
    EXPECT_EQ(ReadConnections().value().size(), 2u);
}

TEST_F(PageCommandDispatcherTest, ADamagedConnectionCanBeOpenedAndDeleted)
{
    const int id = AddConnection("damaged").valueOr(-1);
    // The stored field count is far above the one field given, and its tags are left open, as is
    // the account's sender.
    EXPECT_TRUE(SetConnectionFields(id, "<TAVROLIN_NOF>99999999</TAVROLIN_NOF><FIELD0><TNAME>x").ok());
    EXPECT_TRUE(SetConnectionAccount(id, 3, "<SENDER>unclosed").ok());
    EXPECT_TRUE(SetConnectionOdbc(id, "DRIVER={SQLite3};Database=" + m_home.path() + "/missing.db;NoCreat=1").ok());
    // Even with these values stored the editor page opens, and the delete that follows still
    // removes the row.
    click("editconnect?" + QString::number(id));
    EXPECT_EQ(m_window.pages, QList<PageRef>({PageRef::connectionEditor(id)}));
    click("deleteconnect?" + QString::number(id));
    EXPECT_TRUE(ReadConnections().value().empty());
}

TEST_F(PageCommandDispatcherTest, AnEditorWhoseTargetCannotBeReadOpensWithTheDriversWords)
{
    const int id = AddConnection("gone").valueOr(-1);
    const QString stored = "<TAVROLIN_NOF>0</TAVROLIN_NOF>";
    EXPECT_TRUE(SetConnectionFields(id, stored).ok());
    EXPECT_TRUE(SetConnectionTable(id, "orders").ok());
    EXPECT_TRUE(SetConnectionOdbc(id, "DRIVER={SQLite3};Database=" + m_home.path() + "/missing.db").ok());
    click("editconnect?" + QString::number(id));
    // Opening the editor first runs one target step, text(1323); it fails because the target file
    // is missing.
    EXPECT_EQ(m_window.targetSteps, QStringList({text(1323)}));
    ASSERT_EQ(m_window.messages.size(), 1);
    // The driver's own words follow the text.
    EXPECT_TRUE(m_window.messages[0].startsWith(text(1324) + "\n")) << m_window.messages[0].toStdString();
    EXPECT_TRUE(m_window.messages[0].contains("[SQLite]")) << m_window.messages[0].toStdString();
    EXPECT_TRUE(m_window.messages[0].endsWith("|" + text(125)));
    EXPECT_EQ(m_window.messageIcons, QList<MessageIcon>({MessageIcon::Stop}));
    // After the Stop message the editor page opens anyway, and the stored fields are left exactly
    // as they were.
    EXPECT_EQ(m_window.pages, QList<PageRef>({PageRef::connectionEditor(id)}));
    EXPECT_EQ(GetConnectionFields(id), stored);
}

TEST_F(PageCommandDispatcherTest, RunCommandsStartTheirRunWithABalloon)
{
    const int first = AddConnection("first").valueOr(-1);
    EXPECT_TRUE(AddConnection("second").ok());
    // Each run is waited for before the next click, so the two runs cannot overlap in the log.
    click("runconnect?" + QString::number(first));
    m_runs.WaitForRunEnd();
    click("runallconnect");
    m_runs.WaitForRunEnd();
    // A single run asks for its connection's id; the run of all asks with -1.
    EXPECT_EQ(m_window.runRequests, QList<int>({first, -1}));
    // The first run took exactly its connection.
    const QString log = appSettings().activityLog().listLines().join('\n');
    // "first" is logged by both runs and "second" only by the run of all, which shows the single
    // run took just its own connection.
    EXPECT_EQ(log.count("first"), 2) << qPrintable(log);
    EXPECT_EQ(log.count("second"), 1) << qPrintable(log);
    // Both balloons have the title text(1300); a single run shows text(1305), the run of all
    // text(1306).
    EXPECT_EQ(m_window.balloons, QStringList({text(1300) + "|" + text(1305), text(1300) + "|" + text(1306)}));
}

TEST_F(PageCommandDispatcherTest, HelpBoxTimerAndLaterCommands)
{
    // Hiding the help box sets the setting to false, writes 0 to SHOWCONHELP in the ini file and
    // redraws the connections page once.
    click("hideconhelp");
    EXPECT_FALSE(appSettings().values().m_bShowConHelp);
    EXPECT_EQ(iniInt("SHOWCONHELP"), 0);
    EXPECT_EQ(m_window.shown(PageRef::connections()), 1);
    click("coninfoopenmanual");
    EXPECT_EQ(m_window.opened, QList<QUrl>({QUrl(text(548))}));
    click("timerconnect");
    EXPECT_EQ(m_window.timerDialogs, 1);
    click("reportconnect?1");
    // The report link opens the message log filtered on the window's current date and the link's
    // id 1, with no message shown.
    EXPECT_EQ(m_window.logFilter, MessageLogFilter::day(m_window.now.date(), 1));
    EXPECT_EQ(m_window.shown(PageRef::messageLog()), 1);
    EXPECT_TRUE(m_window.messages.isEmpty());
}

// A write the configuration database refuses reaches the window as a message, and no page claims it.

TEST_F(PageCommandDispatcherTest, ARefusedEnableOrDisableIsShownAndTheListStays)
{
    const int on = AddConnection("on").valueOr(-1);
    const int off = AddConnection("off").valueOr(-1);
    ASSERT_TRUE(SetConnectionEnabled(off, false));
    // From here on every update of TAVROLIN_CONNECTS fails with the text "no writes".
    ASSERT_TRUE(SqlProbe::refuseUpdates(configDatabase().connectString(), "TAVROLIN_CONNECTS", "no writes").ok());
    click("disableconnect?" + QString::number(on));
    click("enableconnect?" + QString::number(off));
    const auto rows = ReadConnections().value();
    ASSERT_EQ(rows.size(), 2u);
    // Both rows keep the state they had before the refused writes.
    EXPECT_EQ(rows[0].name, "off");
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_TRUE(rows[1].enabled);
    EXPECT_TRUE(m_window.pages.isEmpty());
    ASSERT_EQ(m_window.messages.size(), 2);
    for (const QString& message : m_window.messages) {
        // Each refused write gives one Stop message that begins with text(1317) on its own line
        // and carries the database's text.
        EXPECT_TRUE(message.startsWith(text(1317) + "\n")) << qPrintable(message);
        EXPECT_TRUE(message.contains("no writes")) << qPrintable(message);
    }
    EXPECT_EQ(m_window.messageIcons, QList<MessageIcon>(2, MessageIcon::Stop));
}

}  // namespace
