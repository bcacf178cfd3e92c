// The target dialog's page: the driver list as the page shows it and the pictures it names.
#include "base/LanguageTexts.h"
#include "pages/OdbcTargetPage.h"

#include <gtest/gtest.h>

namespace {

// Names keep the order given, are escaped, and each is followed by "; ". No list (nullopt) gives
// an ERROR item. An empty list gives an empty string.
TEST(OdbcTargetPage, DriverNamesAreEscapedInTheDriverManagersOrder)
{
    EXPECT_EQ(ListOdbcDrivers(QStringList({"SQLite3", "Fish & <Chips>", "PostgreSQL Unicode"})),
              QStringLiteral("SQLite3; Fish &amp; &lt;Chips&gt;; PostgreSQL Unicode; "));
    EXPECT_EQ(ListOdbcDrivers(std::nullopt), QStringLiteral("<li>ERROR</li>"));
    EXPECT_EQ(ListOdbcDrivers(QStringList()), QString());
}

// Text 231 is set so the page can be checked for it, then cleared. The three targets each need
// their picture and link, and #IMGPATH# must have been replaced.
TEST(OdbcTargetPage, ShowsTheThreeChoicesWithOurPictures)
{
    languageTexts().setText(231, QStringLiteral("#231"));
    const QString page = BuildOdbcTargetPage(QStringList({"A&B"}));
    languageTexts().clear();
    for (const char* picture : {"res/pictures/target-excel.svg", "res/pictures/target-sqlite.svg",
                                "res/pictures/target-odbc.svg"})
        EXPECT_TRUE(page.contains(QLatin1String(picture))) << picture;
    for (const char* link : {"http://tavrolin.invalid/excel", "http://tavrolin.invalid/access", "http://tavrolin.invalid/odbc"})
        EXPECT_TRUE(page.contains(QLatin1String(link))) << link;
    EXPECT_TRUE(page.contains("#231"));
    EXPECT_TRUE(page.contains("A&amp;B; "));
    EXPECT_FALSE(page.contains("#IMGPATH#"));
}

}  // namespace
