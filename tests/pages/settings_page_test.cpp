// The settings page from real settings and the test language file (slot N reads "#N"), so that every
// placeholder shows which slot filled it; the German file for its own words.
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "pages/PagePlaceholders.h"
#include "pages/SettingsPage.h"
#include "support/ParamName.h"
#include "support/LoadedTestLanguage.h"

#include <gtest/gtest.h>

namespace {

// Fixture with the test language loaded and a data folder with host "HOST", so the log folder
// becomes the data folder plus "logs/HOST/".
class SettingsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_language.loaded());
        m_values.setDataFolder("/home/anna/Dravik Tavrolin/", "HOST");
    }

    // The date is fixed so the date row reads "05 / 2024" on every run.
    QString build(bool autostart = false) const { return BuildSettingsPage(m_values, autostart, QDate(2024, 5, 17)); }

    LoadedTestLanguage m_language;
    SettingsValues m_values;
};

// A row whose button runs the command.
QString commandRow(const QString& label, const QString& value, const QString& command, const QString& caption)
{
    return "<tr><td>" + label + "</td><td>" + value + "</td><td><a class=\"but\" href=\"http://tavrolin.invalid/"
           + command + "\">" + caption + "</a></td></tr>";
}

// A heading row with cells of 25, 50 and 25 percent width.
QString headingRow(const QString& first, const QString& second, const QString& third)
{
    return "<tr><td style=\"width:25%\">" + first + "</td><td style=\"width:50%\">" + second
           + "</td><td style=\"width:25%\">" + third + "</td></tr>";
}

// Every switch, the timer and autostart are tried in both states, so each branch of the builder
// must fill its placeholders.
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
    }
}

// The test language's "#N" texts would fail this check, so the shipped English file is loaded. No
// "#" may be left anywhere on the page.
TEST_F(SettingsPage, ShippedEnglishLeavesNoColourOrPlaceholderText)
{
    ASSERT_TRUE(languageTexts().LoadLanguageFile(shippedResDir() + "/english.lang"));
    for (const bool on : {false, true}) {
        m_values.m_bAutoUpdate = on;
        m_values.m_nTimerMinutes = on ? 5 : 0;
        EXPECT_FALSE(build(on).contains("#"));
    }
}

TEST_F(SettingsPage, ProgramInformation)
{
    const QString page = build();
    EXPECT_TRUE(page.contains("<p class=\"title\">Dravik Tavrolin<span class=\"version\"> 5.0</span></p>"));
    EXPECT_TRUE(page.contains("<p class=\"maker\">&copy; 2020 <a href=\"#32\">Dravik</a></p>"));
    EXPECT_TRUE(page.contains(headingRow("#1310", "#135", "#136")));
    // The release and date rows show "month / year"; the date row takes its value from the fixed
    // build date.
    EXPECT_TRUE(page.contains("<tr><td>#37</td><td>5.0.0</td><td></td></tr>"));
    EXPECT_TRUE(page.contains("<tr><td>#34</td><td>06 / 2020</td><td></td></tr>"));
    EXPECT_TRUE(page.contains("<tr><td>#36</td><td>05 / 2024</td><td></td></tr>"));
    EXPECT_TRUE(page.contains("<tr><td>#35</td><td></td><td><a class=\"but\" "
                              "href=\"http://tavrolin.invalid/checkupdate\">#38</a></td></tr>"));
    // Slot 54 is both the link target and its text.
    EXPECT_TRUE(page.contains("<tr><td>#53</td><td><a href=\"#54\">#54</a></td><td><a class=\"but\" "
                              "href=\"#54\">#55</a></td></tr>"));
}

TEST_F(SettingsPage, HeadingsLanguageArchiveAndFolders)
{
    const QString page = build();
    EXPECT_TRUE(page.contains(headingRow("#134", "#135", "#136")));
    EXPECT_TRUE(page.contains(headingRow("#590", "#591", "#592")));
    EXPECT_TRUE(page.contains(headingRow("#210", "#211", "#212")));
    EXPECT_TRUE(page.contains(commandRow("#71", "#72", "language", "#73")));
    EXPECT_TRUE(page.contains("<tr><td>#597</td><td colspan=\"2\" class=\"wrap\">#598</td></tr>"));
    EXPECT_TRUE(page.contains(commandRow("#64", "/home/anna/Dravik Tavrolin/", "datafolder", "#65")));
    EXPECT_TRUE(page.contains("<tr><td>#205</td><td>/home/anna/Dravik Tavrolin/logs/HOST/</td><td><a class=\"but\" "
                              "href=\"http://tavrolin.invalid/openlog\">#206</a> <a class=\"but\" "
                              "href=\"http://tavrolin.invalid/browselog\">#207</a></td></tr>"));
    EXPECT_TRUE(page.contains(commandRow("#208", "/home/anna/Dravik Tavrolin/eml/", "browsemessagefolder", "#209")));
}

// Worked cases: 0 minutes shows slot 203, 15 shows "15 #202", and 1 takes the other unit slot,
// 1316.
TEST_F(SettingsPage, TimerRowOffAndFifteenMinutes)
{
    m_values.m_nTimerMinutes = 0;
    EXPECT_TRUE(build().contains(commandRow("#201", "#203", "settimer", "#204")));
    m_values.m_nTimerMinutes = 15;
    EXPECT_TRUE(build().contains(commandRow("#201", "15 #202", "settimer", "#204")));
    m_values.m_nTimerMinutes = 1;
    EXPECT_TRUE(build().contains(commandRow("#201", "1 #1316", "settimer", "#204")));
}

// When autostart is on, the row offers the disable command; when it is off, the row offers the
// enable command.
TEST_F(SettingsPage, AutostartRowOnAndOff)
{
    EXPECT_TRUE(build(true).contains(commandRow("#189", "#190", "disableautostart", "#193")));
    EXPECT_TRUE(build(false).contains(commandRow("#189", "#191", "enableautostart", "#192")));
}

// A switch of the settings: its row with the switch off and on. Each state has a slot of its own, so a
// swapped slot among the many "On" and "Off" texts shows here.
struct SwitchRow
{
    const char* name;
    bool SettingsValues::*flag;
    QString offRow;
    QString onRow;
};

// Runs the SettingsPage fixture once for each SwitchRow.
class SettingsPageSwitch : public SettingsPage, public ::testing::WithParamInterface<SwitchRow>
{
};

// In each state the matching row must be present and the other row absent.
TEST_P(SettingsPageSwitch, ShowsItsState)
{
    const SwitchRow& row = GetParam();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        m_values.*row.flag = on;
        const QString page = build();
        EXPECT_TRUE(page.contains(on ? row.onRow : row.offRow));
        EXPECT_FALSE(page.contains(on ? row.offRow : row.onRow));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsPageSwitch,
    ::testing::Values(
        SwitchRow{"update check", &SettingsValues::m_bAutoUpdate,
                  commandRow("#39", "<span class=\"red\">#41</span>", "autoupdate", "#42"),
                  commandRow("#39", "<span class=\"green\">#40</span>", "autoupdate", "#42")},
        SwitchRow{"date format", &SettingsValues::m_bUsDateFormat, commandRow("#303", "DD.MM.YYYY", "dateformat", "#304"),
                  commandRow("#303", "MM/DD/YYYY", "dateformat", "#304")},
        SwitchRow{"tray notification", &SettingsValues::m_bTrayNotification,
                  commandRow("#460", "#462", "traynotify", "#463"), commandRow("#460", "#461", "traynotify", "#463")},
        SwitchRow{"anonymised address", &SettingsValues::m_bAnonymizeEmail,
                  commandRow("#593", "#595", "anonymizeemail", "#596"),
                  commandRow("#593", "#594", "anonymizeemail", "#596")},
        SwitchRow{"anonymised subject", &SettingsValues::m_bAnonymizeSubject,
                  commandRow("#599", "#601", "anonymizesubject", "#602"),
                  commandRow("#599", "#600", "anonymizesubject", "#602")}),
    ParamNameOfField());

// Characters that mean something in markup are escaped in all three folder rows. "#DATA#" stays as
// text and is not filled.
TEST_F(SettingsPage, FoldersWithAmpersandAndMarkupAreShownAsText)
{
    m_values.setDataFolder("/home/anna/Mail & <b>Co</b> #DATA#/", "HOST");
    const QString page = build();
    EXPECT_TRUE(page.contains("<td>/home/anna/Mail &amp; &lt;b&gt;Co&lt;/b&gt; #DATA#/</td>"));
    EXPECT_TRUE(page.contains("<td>/home/anna/Mail &amp; &lt;b&gt;Co&lt;/b&gt; #DATA#/logs/HOST/</td>"));
    EXPECT_TRUE(page.contains("<td>/home/anna/Mail &amp; &lt;b&gt;Co&lt;/b&gt; #DATA#/eml/</td>"));
    EXPECT_FALSE(page.contains("<b>Co</b>"));
}

// Checks two of the German file's own words in the built page.
TEST_F(SettingsPage, GermanTexts)
{
    ASSERT_TRUE(languageTexts().LoadLanguageFile(shippedResDir() + "/deutsch.lang"));
    const QString page = build();
    EXPECT_TRUE(page.contains(">Programm<"));
    EXPECT_TRUE(page.contains(">Deutsch<"));
}

}  // namespace
