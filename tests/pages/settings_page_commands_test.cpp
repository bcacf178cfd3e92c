// The settings page's commands through the dispatcher: config.ini, the configuration database, the
// autostart entry and the update check in a private home.
#include "PageCommandDispatcherTest.h"
#include "app/Autostart.h"
#include "base/MessageBox.h"
#include "startup/LoadSettings.h"
#include "store/ConfigDatabase.h"
#include "support/FakeMailServer.h"
#include "support/OrdersConnection.h"
#include "support/SqlProbe.h"
#include "support/TestHttpServer.h"
#include "tools/ConfigSeed.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Each click must flip the flag in memory and write 1 or 0 to config.ini at once. A second click
// restores both. Every click shows the settings page again, so the count grows by two per switch.
TEST_F(PageCommandDispatcherTest, SwitchesFlipAndAreWrittenAtOnce)
{
    struct Switch
    {
        const char* command;
        // A pointer to member lets one loop read any of the four flags.
        bool SettingsValues::*flag;
        const char* key;
    };
    const Switch switches[] = {{"autoupdate", &SettingsValues::m_bAutoUpdate, "AUTOUPDATE"},
                               {"traynotify", &SettingsValues::m_bTrayNotification, "TRAYNOTIFICATION"},
                               {"anonymizeemail", &SettingsValues::m_bAnonymizeEmail, "ANONYMIZEEMAIL"},
                               {"anonymizesubject", &SettingsValues::m_bAnonymizeSubject, "ANONYMIZESUBJECT"}};
    int pages = 0;
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.command);
        // Starts from the current value, so the test does not depend on the defaults.
        const bool before = appSettings().values().*s.flag;
        click(s.command);
        EXPECT_EQ(appSettings().values().*s.flag, !before);
        // Worked case: with before false, the first click makes the flag true and writes 1.
        EXPECT_EQ(iniInt(s.key), before ? 0 : 1);
        click(s.command);
        EXPECT_EQ(appSettings().values().*s.flag, before);
        EXPECT_EQ(iniInt(s.key), before ? 1 : 0);
        pages += 2;
        EXPECT_EQ(m_window.shown(PageRef::settings()), pages);
    }
    EXPECT_TRUE(m_window.messages.isEmpty());
}

// The date format writes "DE" or "US" for the state after the click. The page is shown once per
// click, which makes two.
TEST_F(PageCommandDispatcherTest, DateFormatAlternatesAndLanguageWritesTheOtherOneEachTime)
{
    const bool us = appSettings().values().m_bUsDateFormat;
    click("dateformat");
    EXPECT_EQ(appSettings().values().m_bUsDateFormat, !us);
    EXPECT_EQ(iniString("DATEFORMAT"), us ? "DE" : "US");
    click("dateformat");
    EXPECT_EQ(appSettings().values().m_bUsDateFormat, us);
    EXPECT_EQ(iniString("DATEFORMAT"), us ? "US" : "DE");
    EXPECT_EQ(m_window.shown(PageRef::settings()), 2);

    // Nothing changes in memory: the other language comes with the next start.
    click("language");
    // The flag in memory stays unchanged, so both clicks write the same other language. Each click
    // gives one message and shows no page, and the count stays at two.
    click("language");
    EXPECT_EQ(iniString("LANGFILE"), "deutsch.lang");
    EXPECT_FALSE(appSettings().values().m_bGerman);
    EXPECT_EQ(m_window.messages, QStringList({text(74) + "|" + text(75), text(74) + "|" + text(75)}));
    EXPECT_EQ(m_window.shown(PageRef::settings()), 2);
}

// The private home must start without an autostart entry. Enabling creates the entry file and
// disabling removes it.
TEST_F(PageCommandDispatcherTest, AutostartOnAndOff)
{
    ASSERT_FALSE(IsAutostartSet());
    click("enableautostart");
    EXPECT_TRUE(IsAutostartSet());
    EXPECT_TRUE(QFile::exists(AutostartEntryPath()));
    click("disableautostart");
    EXPECT_FALSE(IsAutostartSet());
    EXPECT_FALSE(QFile::exists(AutostartEntryPath()));
    EXPECT_EQ(m_window.shown(PageRef::settings()), 2);
}

// settimer goes to the window's timer dialog. The other three commands open paths through the
// window, in click order, and none of them shows the page again.
TEST_F(PageCommandDispatcherTest, TimerLogAndFoldersGoToTheWindowAndTheShell)
{
    click("settimer");
    EXPECT_EQ(m_window.timerDialogs, 1);
    const QString todaysLog = appSettings().values().m_strLogFolder + "2024-05-01.txt";
    // The log file must exist for openlog to open it.
    QFile log(todaysLog);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    click("openlog");
    click("browselog");
    click("browsemessagefolder");
    const SettingsValues values = appSettings().values();
    EXPECT_EQ(m_window.opened, QList<QUrl>({QUrl::fromLocalFile(todaysLog),
                                             QUrl::fromLocalFile(values.m_strLogFolder),
                                             QUrl::fromLocalFile(values.m_strEmlFolder)}));
    EXPECT_EQ(m_window.shown(PageRef::settings()), 0);
}

// The server's answer decides the outcome. With the first answer, the user only gets message 63|58
// and no question. With the second, a question is asked and declined, so no message is added, and
// the new minor number is kept. Both checks fetch the same path.
TEST_F(PageCommandDispatcherTest, UpdateCheckAsksAboutANewerVersionElseSaysThereIsNone)
{
    TestHttpServer server;
    ASSERT_TRUE(server.listening());
    appSettings().change([&](SettingsValues& v) { v.m_strUpdateUrl = server.baseUrl(); });
    // The lambda has no captures, so it can only reach a static counter. The counter is reset
    // because the static outlives the test.
    static int questions = 0;
    questions = 0;
    setQuestionPresenter([](const QString&, const QString&) {
        ++questions;
        return false;
    });
    server.setAnswer("<V>5</V><M>0</M><B>0</B>");
    click("checkupdate");
    EXPECT_EQ(m_window.messages, QStringList({text(63) + "|" + text(58)}));
    EXPECT_EQ(questions, 0);

    server.setAnswer("<V>5</V><M>1</M><B>0</B>");
    click("checkupdate");
    // Removed so that later tests get the usual presenter.
    setQuestionPresenter(nullptr);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(m_window.messages.size(), 1);
    EXPECT_EQ(appSettings().values().m_updateInfo.minor, 1);
    EXPECT_EQ(server.paths(), QStringList({"/download/online-update-QVEX.txt", "/download/online-update-QVEX.txt"}));
    EXPECT_EQ(m_window.shown(PageRef::settings()), 0);
}

// A cancelled choice changes nothing and shows no page. A chosen folder whose name holds a space
// and "&" gets a trailing "/" and its own logs/ and eml/ folders. It receives the database file,
// is written to the ini as DATA, and leaves the database open.
TEST_F(PageCommandDispatcherTest, DataFolderMovesTheDatabaseAndIsWritten)
{
    const SettingsValues old = appSettings().values();
    click("datafolder");  // cancelled
    EXPECT_EQ(appSettings().values().m_strDataFolder, old.m_strDataFolder);
    EXPECT_EQ(m_window.shown(PageRef::settings()), 0);

    // A folder chooser gives existing folders.
    const QString folder = m_home.path() + "/Mail & Co";
    ASSERT_TRUE(QDir().mkpath(folder));
    m_window.chooseFolder = [&] { return folder; };
    click("datafolder");
    const SettingsValues now = appSettings().values();
    EXPECT_EQ(now.m_strDataFolder, folder + "/");
    EXPECT_TRUE(now.m_strLogFolder.startsWith(folder + "/logs/"));
    EXPECT_EQ(now.m_strEmlFolder, folder + "/eml/");
    EXPECT_TRUE(QDir(now.m_strLogFolder).exists());
    EXPECT_TRUE(QFile::exists(folder + "/tavrolin.db"));
    EXPECT_EQ(iniString("DATA"), folder + "/");
    EXPECT_TRUE(configDatabase().isOpen());
    EXPECT_EQ(m_window.shown(PageRef::settings()), 1);
    EXPECT_TRUE(m_window.messages.isEmpty());
}

// Worked length: each of the three parts adds "/" plus 120 characters, which is 363 characters
// beyond the home path.
TEST_F(PageCommandDispatcherTest, ALongDataFolderIsTheOneTheNextStartUses)
{
    // Longer than the 259 characters the profile rules read, made of names a file system takes.
    QString folder = m_home.path();
    for (int i = 0; i < 3; ++i)
        folder += "/" + QString(120, QChar('a' + i));
    ASSERT_TRUE(QDir().mkpath(folder));
    m_window.chooseFolder = [&] { return folder; };
    click("datafolder");
    ASSERT_EQ(appSettings().values().m_strDataFolder, folder + "/");
    EXPECT_TRUE(m_window.messages.isEmpty());

    // Closes the database and resets the settings so LoadSettings reads the folder back as a fresh
    // start would. An empty result means loading succeeded.
    configDatabase().close();
    appSettings().reset();
    ASSERT_FALSE(LoadSettings(appSettings()).has_value());
    EXPECT_EQ(appSettings().values().m_strDataFolder, folder + "/");
}

// Folders cannot be made under a path that is a file, so the change fails. The data, log and
// connect settings stay as they were, DATA stays "(none)", and one message 69|70 is shown.
TEST_F(PageCommandDispatcherTest, AFailedDataFolderChangeKeepsEverything)
{
    m_home.writeFile("a-file", "x");
    m_window.chooseFolder = [&] { return m_home.path() + "/a-file/data"; };
    const SettingsValues old = appSettings().values();
    click("datafolder");
    const SettingsValues now = appSettings().values();
    EXPECT_EQ(now.m_strDataFolder, old.m_strDataFolder);
    EXPECT_EQ(now.m_strLogFolder, old.m_strLogFolder);
    EXPECT_EQ(now.m_strConfigConnect, old.m_strConfigConnect);
    EXPECT_EQ(iniString("DATA"), "(none)");
    EXPECT_EQ(m_window.messages, QStringList({text(69) + "|" + text(70)}));
    // The old database serves again.
    EXPECT_EQ(configDatabase().connectString(), old.m_strConfigConnect);
    EXPECT_TRUE(OpenConfigDatabase());
}

// The server holds a session for at most 2000 × 10 ms, that is 20 seconds, unless release is set.
// After the run, release and WaitForRunEnd end it before the fixture is torn down.
TEST_F(PageCommandDispatcherTest, DataFolderIsRefusedWhileARunIsActive)
{
    // A POP3 server that greets and then holds the run until the test lets it go.
    std::atomic<bool> release{false};
    FakeMailServer mail([&](FakeMailServer::Connection& connection) {
        connection.send("+OK ready\r\n");
        for (int i = 0; i < 2000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        connection.close();
    });
    ASSERT_FALSE(AddOrdersConnection(m_home.path(), 3, "127.0.0.1", mail.port()).isEmpty());

    // A run that starts while the chooser is open stops the change after it.
    const SettingsValues old = appSettings().values();
    // Starts a run while the chooser is open, so the check after the choice must refuse the
    // change.
    m_window.chooseFolder = [&] {
        m_runs.StartRun(-1);
        QDir().mkpath(m_home.path() + "/moved");
        return m_home.path() + "/moved";
    };
    click("datafolder");
    ASSERT_TRUE(m_runs.isRunning());
    // With the run active the chooser does not even open.
    click("datafolder");
    // The second click is refused before choosing, so the chooser opened only once, and the two
    // refusals give the same message twice.
    EXPECT_EQ(m_window.folderChoices, 1);
    EXPECT_EQ(m_window.messages, QStringList({text(1311) + "|" + text(64), text(1311) + "|" + text(64)}));
    EXPECT_EQ(appSettings().values().m_strDataFolder, old.m_strDataFolder);
    EXPECT_FALSE(QFile::exists(m_home.path() + "/moved/tavrolin.db"));
    EXPECT_EQ(iniString("DATA"), "(none)");
    EXPECT_EQ(m_window.shown(PageRef::settings()), 0);
    release = true;
    m_runs.WaitForRunEnd();
}

}  // namespace
