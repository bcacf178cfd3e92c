/*
 * Tests of the placeholder functions. FillPlaceholders swaps each #NAME# for its value from a
 * PageValues map in one pass, and PlaceholdersOf lists the names a page holds. PlaceholderValues
 * reads the values back by matching a filled page against its template. A name is made only of
 * capitals and digits, and a value is never scanned again for names.
 */
#include "pages/PagePlaceholders.h"
#include "store/TaggedText.h"

#include <gtest/gtest.h>

namespace {

TEST(PagePlaceholders, AValueIsNeverFilledAgain)
{
    // A's value is put in as it stands. It is neither escaped nor scanned again, so its "#B#"
    // survives even though B has a value.
    const PageValues values = {{"A", "#B# & <b>"}, {"B", "bee"}};
    EXPECT_EQ(FillPlaceholders("<p>#A#</p><p>#B#</p>", values), QStringLiteral("<p>#B# & <b></p><p>bee</p>"));
}

TEST(PagePlaceholders, EscapedValuesStayText)
{
    // Escaping is the caller's job: XmlEscape runs before filling, and FillPlaceholders adds none
    // of its own.
    const PageValues values = {{"NAME", XmlEscape("#NAME# & <script>x</script>")}};
    EXPECT_EQ(FillPlaceholders("<td>#NAME#</td>", values),
              QStringLiteral("<td>#NAME# &amp; &lt;script&gt;x&lt;/script&gt;</td>"));
}

TEST(PagePlaceholders, EveryOccurrenceAndUnfilledOnesStay)
{
    // Every occurrence of HOMEPAGE2 is filled. EMPTY's empty value removes its marker, and
    // MISSING, which has no entry, stays as written.
    const PageValues values = {{"HOMEPAGE2", "https://www.tavrolin.example"}, {"EMPTY", ""}};
    EXPECT_EQ(FillPlaceholders("<a href=\"#HOMEPAGE2#\">#HOMEPAGE2#</a>#EMPTY#|#MISSING#", values),
              QStringLiteral("<a href=\"https://www.tavrolin.example\">https://www.tavrolin.example</a>|#MISSING#"));
}

TEST(PagePlaceholders, OnlyCapitalsAndDigitsMakeAName)
{
    const PageValues values = {{"T1", "x"}, {"FF7060", "no"}};
    // A colour, a lower-case word and an unclosed "#" are no placeholders; the "#" that ends one text may
    // start the next placeholder.
    EXPECT_EQ(FillPlaceholders("color:#FF7060; #a#T1# ##T1## #T1", values), QStringLiteral("color:#FF7060; #ax #x# #T1"));
    // Worked case: "#UNKNOWN" has no value and stays, and its closing "#" then opens "#T1#", which
    // becomes "x", giving "#UNKNOWNx".
    EXPECT_EQ(FillPlaceholders("#UNKNOWN#T1#", values), QStringLiteral("#UNKNOWNx"));
    // Each name appears once, in order of first appearance. The lower-case "#a#", the empty "##"
    // and the unclosed "#C" give no name.
    EXPECT_EQ(PlaceholdersOf("#B# #A# #B# #a# ## #C"), QStringList({"B", "A"}));
}

TEST(PagePlaceholders, ValuesAreReadBackFromAFilledPage)
{
    const QString page = QStringLiteral("<p>#A#</p><td>#B#</td>#A#.");
    const PageValues values = {{"A", "a</p>b"}, {"B", "#A# <i>"}};
    // The values come back even though A holds "</p>" and B holds "#A#". The second check shows
    // that empty fills read back as empty strings.
    EXPECT_EQ(PlaceholderValues(page, FillPlaceholders(page, values)), std::optional(values));
    EXPECT_EQ(PlaceholderValues(page, QStringLiteral("<p></p><td></td>.")), std::optional(PageValues{{"A", ""}, {"B", ""}}));
    // Fixed text changed, missing or added at either end: the page is not the template's.
    for (const char* other : {"<p>a</p><td>b</td>a", "<h1>x</h1><p>a</p><td>b</td>a.", "<p>a</p><td>b</td>a.x", "<p>a"})
        EXPECT_FALSE(PlaceholderValues(page, QString::fromUtf8(other)).has_value()) << other;
}

}  // namespace
