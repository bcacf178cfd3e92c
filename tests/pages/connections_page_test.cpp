// The connections page from connection and account lists and the test language file ("#N").
#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "pages/ConnectionsPage.h"
#include "pages/PagePlaceholders.h"
#include "support/LoadedTestLanguage.h"

#include <gtest/gtest.h>

namespace {

// The connections page is built from plain values here, with no database; texts from the test
// language file appear as "#N".
class ConnectionsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every expected "#N" below needs the test language file, so the tests stop here if it did
        // not load.
        ASSERT_TRUE(m_language.loaded());
    }

    LoadedTestLanguage m_language;
    SettingsValues m_values;
    // Account 4 has an "&" in its address to test escaping; account 5 has an empty address.
    const std::vector<AccountEntry> m_accounts = {{4, "orders&co@example.org", 0, "h"}, {5, "", 0, "h"}};
};

TEST_F(ConnectionsPage, EveryPlaceholderIsFilledWithAndWithoutTheHelpBox)
{
    for (const bool help : {true, false}) {
        m_values.m_bShowConHelp = help;
        const QString page = BuildConnectionsPage(m_values, {{1, "Orders", true, 4}}, m_accounts);
        // PlaceholdersOf lists any placeholder the build left unfilled; with the help box on or
        // off it must list none.
        EXPECT_TRUE(PlaceholdersOf(page).isEmpty()) << qPrintable(PlaceholdersOf(page).join(' '));
        // The help box with its two buttons is in the page exactly when m_bShowConHelp is true.
        EXPECT_EQ(page.contains("<div class=\"conhelp\">#545<br><br>"
                                "<a class=\"but\" href=\"http://tavrolin.invalid/hideconhelp\">#546</a>&nbsp; "
                                "<a class=\"but\" href=\"http://tavrolin.invalid/coninfoopenmanual\">#547</a></div>"),
                  help);
        EXPECT_TRUE(page.contains("url(\"res/pictures/info.svg\")"));
    }
}

TEST_F(ConnectionsPage, TitleTopButtonsAndHeadings)
{
    const QString page = BuildConnectionsPage(m_values, {{1, "Orders", true, 4}}, m_accounts);
    EXPECT_TRUE(page.contains("<p class=\"title\">#125</p>"));
    EXPECT_TRUE(page.contains("<p><a class=\"but\" href=\"http://tavrolin.invalid/addconnect\">#126</a>&nbsp; "
                              "<a class=\"but\" href=\"http://tavrolin.invalid/importconnect\">#518</a>&nbsp; "
                              "<a class=\"but\" href=\"http://tavrolin.invalid/timerconnect\">#458</a>&nbsp; "
                              "<a class=\"but\" href=\"http://tavrolin.invalid/runallconnect\">#459</a>&nbsp; "
                              "<a class=\"but\" href=\"http://tavrolin.invalid/openlog\">#524</a> &nbsp;"
                              "<a class=\"but\" href=\"http://tavrolin.invalid/browselog\">#528</a></p>"));
    // The four header widths add up to 100%: 25 + 23 + 12 + 40.
    EXPECT_TRUE(page.contains("<tr><td style=\"width:25%\">#127</td><td style=\"width:23%\">#128</td>"
                              "<td style=\"width:12%\">#129</td><td style=\"width:40%\">#131</td></tr>"));
}

TEST_F(ConnectionsPage, TimerLine)
{
    m_values.m_nTimerMinutes = 0;
    // A timer of 0 minutes gives text 457 with no number; 30 minutes gives "#455 30 #456".
    EXPECT_TRUE(BuildConnectionsPage(m_values, {}, {}).contains("<p>#455 #457</p>"));
    m_values.m_nTimerMinutes = 30;
    EXPECT_TRUE(BuildConnectionsPage(m_values, {}, {}).contains("<p>#455 30 #456</p>"));
}

TEST_F(ConnectionsPage, ZeroConnectionsGiveTheEmptyListRow)
{
    // An empty list gives a single row that spans five cells and holds text 91.
    EXPECT_EQ(BuildConnectionRows({}, m_accounts), "<tr><td colspan=\"5\">#91</td></tr>");
}

TEST_F(ConnectionsPage, EnabledRow)
{
    // The name and the account address of id 4 are escaped; an enabled row's status links to
    // disableconnect in green, its last button disables, and the row ends with a newline.
    EXPECT_EQ(BuildConnectionRows({{9, "A<B & C", true, 4}}, m_accounts),
              "<tr><td><a href=\"http://tavrolin.invalid/editconnect?9\">A&lt;B &amp; C</a></td>"
              "<td>#20 orders&amp;co@example.org</td>"
              "<td><a href=\"http://tavrolin.invalid/disableconnect?9\"><span class=\"green\">#151</span></a></td><td>"
              "<a class=\"but\" href=\"http://tavrolin.invalid/runconnect?9\">#188</a>&nbsp; "
              "<a class=\"but\" href=\"http://tavrolin.invalid/reportconnect?9\">#540</a>&nbsp; "
              "<a class=\"but\" href=\"http://tavrolin.invalid/editconnect?9\">#144</a>&nbsp; "
              "<a class=\"but\" href=\"http://tavrolin.invalid/copyconnect?9\">#521</a>&nbsp; "
              "<a class=\"but\" href=\"http://tavrolin.invalid/exportconnect?9\">#519</a>&nbsp; "
              "<a class=\"but\" href=\"http://tavrolin.invalid/deleteconnect?9\">#145</a>&nbsp; "
              "<a class=\"but\" href=\"http://tavrolin.invalid/disableconnect?9\">#149</a></td></tr>\n");
}

TEST_F(ConnectionsPage, DisabledRowAndMissingAccounts)
{
    struct Case
    {
        const char* name;
        int accountId;
    };
    // No account, a deleted account, an account without address.
    for (const Case& c : {Case{"none", -1}, Case{"deleted", 77}, Case{"empty address", 5}}) {
        SCOPED_TRACE(c.name);
        const QString row = BuildConnectionRows({{2, "x", false, c.accountId}}, m_accounts);
        EXPECT_TRUE(row.contains("<td><span class=\"red\">#166</span></td>"));
        EXPECT_TRUE(row.contains("<a href=\"http://tavrolin.invalid/enableconnect?2\"><span class=\"red\">#152</span></a>"));
        EXPECT_TRUE(row.endsWith("<a class=\"but\" href=\"http://tavrolin.invalid/enableconnect?2\">#148</a></td></tr>\n"));
    }
}

TEST_F(ConnectionsPage, RowsComeInTheOrderGivenAndNamesStayText)
{
    // Names shaped like placeholders stay as they are, and the rows keep the order they were given
    // in.
    const QString rows = BuildConnectionRows({{1, "#LISTCONNECTS#", true, -1}, {2, "b", true, -1}}, {});
    EXPECT_LT(rows.indexOf("editconnect?1"), rows.indexOf("editconnect?2"));
    const QString page = BuildConnectionsPage(m_values, {{1, "#CONHELPINFO#", true, -1}}, {});
    EXPECT_TRUE(page.contains(">#CONHELPINFO#</a>"));
}

}  // namespace
