// The accounts page from account lists and the test language file (slot N reads "#N").
#include "base/LanguageTexts.h"
#include "pages/AccountsPage.h"
#include "pages/PagePlaceholders.h"
#include "support/LoadedTestLanguage.h"

#include <gtest/gtest.h>

namespace {

// Each test needs the test language file loaded, so that every text renders as its slot marker.
class AccountsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_language.loaded());
    }

    LoadedTestLanguage m_language;
};

TEST_F(AccountsPage, EveryPlaceholderIsFilled)
{
    // A single account row is enough to reach every placeholder of the page template.
    const QString page = BuildAccountsPage({{1, "anna@example.org", 1, "mail.example.org"}});
    EXPECT_TRUE(PlaceholdersOf(page).isEmpty()) << qPrintable(PlaceholdersOf(page).join(' '));
    EXPECT_TRUE(page.contains("<p class=\"title\">#82</p>"));
    EXPECT_TRUE(page.contains("href=\"http://tavrolin.invalid/addaccount\">#83</a>"));
    EXPECT_TRUE(page.contains("<td style=\"width:25%\">#86</td><td style=\"width:25%\">#87</td>"
                              "<td style=\"width:20%\">#88</td><td style=\"width:30%\">#90</td>"));
    // An address that looks like a placeholder stays as it is.
    EXPECT_TRUE(BuildAccountsPage({{1, "a#ACCOUNTS#@x.org", 1, "h"}}).contains(">a#ACCOUNTS#@x.org</a>"));
}

TEST_F(AccountsPage, OneRowPerAccountWithItsTypeText)
{
    struct Case
    {
        int serverType;
        QString text;
    };
    // Server types 0 to 4 each map to their own text slot, 92 to 96. Values outside that range,
    // such as 7 and -1, give an empty type cell.
    const Case cases[] = {{0, "#92"}, {1, "#93"}, {2, "#94"}, {3, "#95"}, {4, "#96"}, {7, ""}, {-1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverType);
        // The account id, 12 here, appears in the address link and in both buttons. Each account
        // row ends with a newline.
        EXPECT_EQ(BuildAccountRows({{12, "anna@example.org", c.serverType, "mail.example.org"}}),
                  "<tr><td><a href=\"http://tavrolin.invalid/editaccount?12\">anna@example.org</a></td>"
                  "<td>mail.example.org</td><td>" + c.text + "</td>"
                  "<td><a class=\"but\" href=\"http://tavrolin.invalid/editaccount?12\">#84</a>&nbsp; "
                  "<a class=\"but\" href=\"http://tavrolin.invalid/deleteaccount?12\">#85</a></td></tr>\n");
    }
}

TEST_F(AccountsPage, NoAccountsGiveTheEmptyListRow)
{
    // With no accounts, one row spanning five columns holds slot 91, with no trailing newline.
    EXPECT_EQ(BuildAccountRows({}), "<tr><td colspan=\"5\">#91</td></tr>");
}

TEST_F(AccountsPage, UserDataIsEscaped)
{
    // Ampersands and angle brackets are escaped while double quotes stay as they are, so neither
    // the address nor the server can open a tag.
    const QString rows = BuildAccountRows({{3, "a&b<script>\"@x.org", 0, "host<1>&\"; DROP"}});
    EXPECT_TRUE(rows.contains(">a&amp;b&lt;script&gt;\"@x.org</a>"));
    EXPECT_TRUE(rows.contains("<td>host&lt;1&gt;&amp;\"; DROP</td>"));
    EXPECT_FALSE(rows.contains("<script>"));
}

}  // namespace
