// The settings page from real settings and the shipped English texts.
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "pages/PagePlaceholders.h"
#include "pages/SettingsPage.h"
#include "support/TestLanguageFile.h"

#include <gtest/gtest.h>

namespace {

class SettingsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(languageTexts().LoadLanguageFile(shippedResDir() + "/english.lang"));
        m_values.setDataFolder("/home/anna/Dravik Tavrolin/", "HOST");
    }
    void TearDown() override { languageTexts().clear(); }

    QString build(bool autostart = false) const { return BuildSettingsPage(m_values, autostart, QDate(2024, 5, 17)); }

    SettingsValues m_values;
};

TEST_F(SettingsPage, EveryPlaceholderIsFilled)
{
    for (const bool on : {false, true}) {
        m_values.m_bAutoUpdate = on;
        m_values.m_bUsDateFormat = on;
        m_values.m_bTrayNotification = on;
        m_values.m_bAnonymizeEmail = on;
        m_values.m_bAnonymizeSubject = on;
        m_values.m_nTimerMinutes = on ? 5 : 0;
        const QString page = build(on);
        EXPECT_TRUE(PlaceholdersOf(page).isEmpty()) << qPrintable(PlaceholdersOf(page).join(' '));
        EXPECT_FALSE(page.contains("#")) << "no colour or placeholder text is left";
    }
}

TEST_F(SettingsPage, ProgramInformation)
{
    const QString page = build();
    EXPECT_TRUE(page.contains("<p class=\"title\">Dravik Tavrolin<span class=\"version\"> 5.0</span></p>"));
    EXPECT_TRUE(page.contains("<tr><td>Version</td><td>5.0.0</td>"));
    EXPECT_TRUE(page.contains("<tr><td>Release</td><td>06 / 2020</td>"));
    EXPECT_TRUE(page.contains("<tr><td>Current date</td><td>05 / 2024</td>"));
    EXPECT_TRUE(page.contains("<a href=\"https://www.tavrolin.example\">https://www.tavrolin.example</a>"));
}

TEST_F(SettingsPage, TimerRowOffAndFifteenMinutes)
{
    m_values.m_nTimerMinutes = 0;
    EXPECT_TRUE(build().contains("<tr><td>Automatic run</td><td>Off</td>"));
    m_values.m_nTimerMinutes = 15;
    EXPECT_TRUE(build().contains("<tr><td>Automatic run</td><td>15 minutes</td>"));
}

TEST_F(SettingsPage, AutostartRowOnAndOff)
{
    EXPECT_TRUE(build(true).contains("<tr><td>Start at login</td><td>On</td><td><a class=\"but\" "
                                     "href=\"http://tavrolin.invalid/disableautostart\">Switch off</a></td></tr>"));
    EXPECT_TRUE(build(false).contains("<tr><td>Start at login</td><td>Off</td><td><a class=\"but\" "
                                      "href=\"http://tavrolin.invalid/enableautostart\">Switch on</a></td></tr>"));
}

TEST_F(SettingsPage, SwitchesShowTheirState)
{
    m_values.m_bAutoUpdate = true;
    m_values.m_bUsDateFormat = true;
    EXPECT_TRUE(build().contains("<td><span class=\"green\">On</span></td>"));
    EXPECT_TRUE(build().contains("<td>MM/DD/YYYY</td>"));
    m_values.m_bAutoUpdate = false;
    m_values.m_bUsDateFormat = false;
    EXPECT_TRUE(build().contains("<td><span class=\"red\">Off</span></td>"));
    EXPECT_TRUE(build().contains("<td>DD.MM.YYYY</td>"));
}

TEST_F(SettingsPage, FoldersWithAmpersandAndMarkupAreShownAsText)
{
    m_values.setDataFolder("/home/anna/Mail & <b>Co</b> #DATA#/", "HOST");
    const QString page = build();
    EXPECT_TRUE(page.contains("<td>/home/anna/Mail &amp; &lt;b&gt;Co&lt;/b&gt; #DATA#/</td>"));
    EXPECT_TRUE(page.contains("<td>/home/anna/Mail &amp; &lt;b&gt;Co&lt;/b&gt; #DATA#/logs/HOST/</td>"));
    EXPECT_TRUE(page.contains("<td>/home/anna/Mail &amp; &lt;b&gt;Co&lt;/b&gt; #DATA#/eml/</td>"));
    EXPECT_FALSE(page.contains("<b>Co</b>"));
}

TEST_F(SettingsPage, GermanTexts)
{
    ASSERT_TRUE(languageTexts().LoadLanguageFile(shippedResDir() + "/deutsch.lang"));
    const QString page = build();
    EXPECT_TRUE(page.contains(">Programm<"));
    EXPECT_TRUE(page.contains(">Deutsch<"));
}

}  // namespace
