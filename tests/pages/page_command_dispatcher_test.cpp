// The dispatcher: which links reach a command, the shell or nothing, and the page every command of the
// table ends on.
#include "PageCommandDispatcherTest.h"
#include "pages/CommandLink.h"
#include "store/AccountRecords.h"
#include "store/ConnectionExport.h"
#include "store/ConnectionRecords.h"
#include "support/ParamName.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Six links reach nothing: a command without its id, a non-numeric id, an id above the int range,
// an unknown command, a file link, script and the app's own scheme. No page, message or run may
// result.
TEST_F(PageCommandDispatcherTest, LinksThatAreNoCommandOnlyReachTheShellWhenOpenable)
{
    const SettingsValues before = appSettings().values();
    for (const char* address : {"http://tavrolin.invalid/editconnect", "http://tavrolin.invalid/runconnect?x",
                                "http://tavrolin.invalid/emlopen?99999999999", "http://tavrolin.invalid/unknown",
                                "file:///etc/passwd", "javascript:alert(1)", "tavrolin://pages/tavrolinload.html"})
        m_dispatcher.dispatch(QUrl(address));
    EXPECT_TRUE(m_window.opened.isEmpty());
    EXPECT_EQ(m_window.shown(PageRef::settings()), 0);
    EXPECT_TRUE(m_window.messages.isEmpty());
    EXPECT_FALSE(m_runs.isRunning());

    // Only https and mailto reach the shell, and in the order clicked. The command address inside
    // the query is not run, so the data folder stays the same and no chooser opens.
    const QUrl web("https://search.example/?q=http://tavrolin.invalid/datafolder");
    const QUrl mail("mailto:support@tavrolin.example");
    m_dispatcher.dispatch(web);
    m_dispatcher.dispatch(mail);
    EXPECT_EQ(m_window.opened, QList<QUrl>({web, mail}));
    EXPECT_EQ(m_window.folderChoices, 0);
    EXPECT_EQ(appSettings().values().m_strDataFolder, before.m_strDataFolder);
}

// Every command of the table, once, with its dialogs confirmed: the page it ends on, or none.

enum class EndsOn { SamePage, Settings, Accounts, Connections, ConnectionEditor, MessageLog };

struct CommandRow
{
    const char* name;  // the command
    EndsOn page;
};

class PageCommandEnds : public PageCommandDispatcherTest, public ::testing::WithParamInterface<CommandRow>
{
protected:
    // Every dialog is stubbed to go ahead, so each command runs to its end. valueOr(-1) leaves -1
    // if the connection or account cannot be made.
    void SetUp() override
    {
        PageCommandDispatcherTest::SetUp();
        m_connection = AddConnection("c").valueOr(-1);
        m_account = InsertAccount(NewAccount{"anna@example.org", "imap.example.org", ServerType::ImapSsl, 993})
                        .valueOr(-1);
        m_window.detected = NewAccount{"bert@example.org", "imap.example.org", ServerType::ImapSsl, 993};
        m_window.editAccount = [](const AccountSettings& account) { return std::optional(account); };
        m_window.chooseFolder = [this] {
            QDir().mkpath(m_home.path() + "/data");
            return m_home.path() + "/data";
        };
        m_window.exportFile = m_home.path() + "/c.qvex.db";
        // Exporting the connection first means importconnect reads a file that really exists.
        ASSERT_TRUE(ExportConnection(appSettings(), m_connection, m_window.exportFile).ok());
        m_window.importFile = m_window.exportFile;
        // The editor's commands act on the connection it shows; the wizard has its own table below.
        m_window.currentConnection = m_connection;
        // Declining the Create dialog makes addconnect stay on the same page. Other name dialogs
        // return the name with "2" added.
        m_window.connectionName = [](PageContext::NameDialog dialog, const QString& name) -> std::optional<QString> {
            if (dialog == PageContext::NameDialog::Create)
                return std::nullopt;
            return name + "2";
        };
        m_window.imapSource = [](const QString&) { return std::optional<QString>("Archive"); };
        m_window.oldMessages = [](const OldMessageSetting&) { return std::optional(OldMessageSetting{1, {}}); };
        m_window.connectionAccount = [](int) { return true; };
        m_window.chosenTarget = "DRIVER={SQLite3};Database=" + m_home.path() + "/other.db";
        m_window.chosenTable = TableChoice{"orders", "<TAVROLIN_NOF>0</TAVROLIN_NOF>"};
    }

    // SamePage maps to nullopt, which means no page may be shown at all.
    std::optional<PageRef> expected(EndsOn page) const
    {
        switch (page) {
        case EndsOn::Settings:
            return PageRef::settings();
        case EndsOn::Accounts:
            return PageRef::accounts();
        case EndsOn::Connections:
            return PageRef::connections();
        case EndsOn::ConnectionEditor:
            return PageRef::connectionEditor(m_connection);
        case EndsOn::MessageLog:
            return PageRef::messageLog();
        case EndsOn::SamePage:
            break;
        }
        return std::nullopt;
    }

    int m_connection = -1;
    int m_account = -1;
};

// Commands whose name holds "account" get the account id, and all others get the connection id,
// even commands that ignore it. The test waits for a started run to end before it checks the
// pages.
TEST_P(PageCommandEnds, OnItsPage)
{
    const CommandRow& row = GetParam();
    const QString command = QString::fromLatin1(row.name);
    const int id = command.contains("account") ? m_account : m_connection;
    click(command + "?" + QString::number(id));
    m_runs.WaitForRunEnd();
    const std::optional<PageRef> page = expected(row.page);
    EXPECT_EQ(m_window.pages, page ? QList<PageRef>({*page}) : QList<PageRef>());
}

const CommandRow kCommandRows[] = {
    {"checkupdate", EndsOn::SamePage},
    {"autoupdate", EndsOn::Settings},
    {"datafolder", EndsOn::Settings},
    {"language", EndsOn::SamePage},
    {"dateformat", EndsOn::Settings},
    {"enableautostart", EndsOn::Settings},
    {"disableautostart", EndsOn::Settings},
    {"traynotify", EndsOn::Settings},
    {"settimer", EndsOn::SamePage},
    {"anonymizeemail", EndsOn::Settings},
    {"anonymizesubject", EndsOn::Settings},
    {"openlog", EndsOn::SamePage},
    {"browselog", EndsOn::SamePage},
    {"browsemessagefolder", EndsOn::SamePage},
    {"addaccount", EndsOn::Accounts},
    {"editaccount", EndsOn::Accounts},
    {"deleteaccount", EndsOn::Accounts},
    {"addconnect", EndsOn::SamePage},
    {"importconnect", EndsOn::Connections},
    {"editconnect", EndsOn::ConnectionEditor},
    {"copyconnect", EndsOn::Connections},
    {"exportconnect", EndsOn::SamePage},
    {"deleteconnect", EndsOn::Connections},
    {"enableconnect", EndsOn::Connections},
    {"disableconnect", EndsOn::Connections},
    {"runconnect", EndsOn::SamePage},
    {"reportconnect", EndsOn::MessageLog},
    {"runallconnect", EndsOn::SamePage},
    {"timerconnect", EndsOn::SamePage},
    {"hideconhelp", EndsOn::Connections},
    {"coninfoopenmanual", EndsOn::SamePage},
    {"closeeditcon", EndsOn::Connections},
    {"copyeditcon", EndsOn::Connections},
    {"deleteeditcon", EndsOn::Connections},
    {"exporteditcon", EndsOn::SamePage},
    {"reporteditcon", EndsOn::MessageLog},
    {"enableeditcon", EndsOn::ConnectionEditor},
    {"disableeditcon", EndsOn::ConnectionEditor},
    {"editconname", EndsOn::ConnectionEditor},
    {"editconsilent", EndsOn::SamePage},
    {"editconaccount", EndsOn::ConnectionEditor},
    {"editconimapsource", EndsOn::ConnectionEditor},
    {"editconoldmsg", EndsOn::ConnectionEditor},
    {"editconsaveeml", EndsOn::ConnectionEditor},
    {"editconresetmsg", EndsOn::ConnectionEditor},
    {"editconodbc", EndsOn::ConnectionEditor},
    {"editconresettable", EndsOn::ConnectionEditor},
    {"editcontable", EndsOn::ConnectionEditor},
    {"editconfield", EndsOn::SamePage},
    {"editconrunwiz", EndsOn::ConnectionEditor},
    {"emlreload", EndsOn::MessageLog},
    {"emlresetmsg", EndsOn::MessageLog},
    {"emlfilter", EndsOn::MessageLog},
    {"emlreset", EndsOn::MessageLog},
    {"emllasthour", EndsOn::MessageLog},
    {"emltoday", EndsOn::MessageLog},
    {"emllast7", EndsOn::MessageLog},
    {"emlthismonth", EndsOn::MessageLog},
    {"emllast31", EndsOn::MessageLog},
    // No journal row has the connection's id: nothing to open.
    {"emlopen", EndsOn::SamePage},
    {"emlsource", EndsOn::SamePage},
    {"emllocate", EndsOn::SamePage},
};

INSTANTIATE_TEST_SUITE_P(Commands, PageCommandEnds, ::testing::ValuesIn(kCommandRows), ParamNameOfField());

// The table must list exactly the dispatcher's commands, in the same order. A command missing here
// fails this test.
TEST(PageCommandRows, NameEveryCommandOnceInItsOrder)
{
    QStringList names;
    for (const CommandRow& row : kCommandRows)
        names << QString::fromLatin1(row.name);
    EXPECT_EQ(names, CommandNames());
}

}  // namespace
