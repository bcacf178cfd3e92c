// The start-up's update steps: the check at every start, the notice only in window mode with AUTOUPDATE,
// the first-start report until the window placement was saved once.
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "startup/LoadSettings.h"
#include "store/ConfigDatabase.h"
#include "support/CoreApplication.h"
#include "support/TempHome.h"
#include "support/TestHttpServer.h"
#include "support/TestLanguageFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Counts the questions the start put to the user; SetUp sets it back to zero, so each test counts
// from none.
int g_questions = 0;

// Installed as the question presenter: it counts the call and answers false, so no question waits
// on a user.
bool countQuestion(const QString&, const QString&)
{
    ++g_questions;
    return false;
}

class LoadSettingsUpdate : public ::testing::Test
{
protected:
    // The server must be listening and the English language file present before any load; the
    // update address variable then sends every check to the local server.
    void SetUp() override
    {
        ensureCoreApplication();
        ASSERT_TRUE(m_server.listening());
        ASSERT_TRUE(writeTestLanguageFile(m_home.resDir() + "/english.lang"));
        // TempHome gives the variable back when it goes.
        ::setenv("TAVROLIN_UPDATE_URL", m_server.baseUrl().toUtf8().constData(), 1);
        // Every check gets this answer; the tests read it back as major 5, minor 1, build 0.
        m_server.setAnswer("<V>5</V><M>1</M><B>0</B>");
        g_questions = 0;
        setQuestionPresenter(countQuestion);
    }
    // Undoes SetUp's global state, so the next test's load starts from default settings, no open
    // database and no texts.
    void TearDown() override
    {
        setQuestionPresenter(nullptr);
        appSettings().reset();
        configDatabase().close();
        languageTexts().clear();
    }

    // Writes the given config.ini, resets the settings, sets only the silent flag and runs
    // LoadSettings, which must return an empty optional. Example: load(true,
    // "[CONFIG]\nAUTOUPDATE=1\n") returns major 5, minor 1, build 0.
    UpdateInfo load(bool silent, const QByteArray& ini)
    {
        m_home.writeFile("config/Dravik/Tavrolin/config.ini", ini);
        appSettings().reset();
        appSettings().change([&](SettingsValues& v) { v.m_bSilent = silent; });
        EXPECT_FALSE(LoadSettings(appSettings()).has_value());
        // Closed after each load, so a second load in the same test opens the database afresh.
        configDatabase().close();
        return appSettings().values().m_updateInfo;
    }

    TempHome m_home;
    TestHttpServer m_server;
};

// No [WINDOW] placement, so the check is followed by the first-start report, yet a silent start
// asks nothing.
TEST_F(LoadSettingsUpdate, CommandLineStartChecksAndReportsButAsksNothing)
{
    const UpdateInfo info = load(true, "[CONFIG]\nAUTOUPDATE=1\n");
    EXPECT_EQ(info.major, 5);
    EXPECT_EQ(info.minor, 1);
    EXPECT_EQ(info.build, 0);
    EXPECT_EQ(g_questions, 0);
    EXPECT_EQ(m_server.paths(), (QStringList{"/download/online-update-QVEX.txt", "/install/QVEX-EN"}));
}

TEST_F(LoadSettingsUpdate, WindowStartAsksOnlyWithAutoUpdate)
{
    load(false, "[CONFIG]\nAUTOUPDATE=1\n[WINDOW]\nTOP=50\n");
    EXPECT_EQ(g_questions, 1);
    load(false, "[CONFIG]\nAUTOUPDATE=0\n[WINDOW]\nTOP=50\n");
    EXPECT_EQ(g_questions, 1);
    // A saved window placement means the first start is over: only the checks were asked for.
    EXPECT_EQ(m_server.paths(), (QStringList{"/download/online-update-QVEX.txt", "/download/online-update-QVEX.txt"}));
}

TEST_F(LoadSettingsUpdate, FirstStartReportNamesTheLanguage)
{
    ASSERT_TRUE(writeTestLanguageFile(m_home.resDir() + "/deutsch.lang"));
    // A TOP of "UNK" and an empty TOP both count as unsaved; the report takes its language from
    // LANGFILE, and without one it is English.
    load(true, "[CONFIG]\nLANGFILE=deutsch.lang\n[WINDOW]\nTOP=UNK\n");
    load(true, "[CONFIG]\n[WINDOW]\nTOP=\n");
    EXPECT_EQ(m_server.paths(), (QStringList{"/download/online-update-QVEX.txt", "/install/QVEX-DE",
                                             "/download/online-update-QVEX.txt", "/install/QVEX-EN"}));
}

// Overrides SetUp's address with one nothing answers: the load still succeeds, major stays -1 and
// the test server sees no request.
TEST_F(LoadSettingsUpdate, UnreachableServerKeepsTheStartGoing)
{
    ::setenv("TAVROLIN_UPDATE_URL", TempHome::kClosedUpdateUrl.toUtf8().constData(), 1);
    const UpdateInfo info = load(true, "[CONFIG]\n");
    EXPECT_EQ(info.major, -1);
    EXPECT_TRUE(m_server.paths().isEmpty());
}

}  // namespace
