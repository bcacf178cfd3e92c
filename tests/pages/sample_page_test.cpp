// The field editor's pages: the page escaping of the document, the sample, simulation, loading and
// not-found pages.
#include "base/LanguageTexts.h"
#include "engine/FieldExtractor.h"
#include "pages/SamplePage.h"
#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace {

// A text and the exact escaped form PageEscape must give for it.
struct EscapeCase
{
    const char* name;
    QString text;
    QString escaped;
};

class PageEscaping : public ::testing::TestWithParam<EscapeCase>
{};

// The escaped form must match exactly, and PageUnescape must restore the original text character
// for character.
TEST_P(PageEscaping, EscapesAndComesBackExactly)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(PageEscape(c.text), c.escaped);
    EXPECT_EQ(PageUnescape(PageEscape(c.text)), c.text);
}

// The text goes in as the body of a sample page with empty headers, and SampleDocument must read
// back the same text.
TEST_P(PageEscaping, SurvivesTheSamplePage)
{
    const QString text = GetParam().text;
    const auto document = SampleDocument(BuildSamplePage({}, text));
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(*document, text);
}

// Worked examples: a space becomes &nbsp; and "&" becomes &amp;, so "a &lt; b" stays text. CR
// becomes &#13; and LF becomes <br>. "-" becomes &#45;, and tab becomes &#9;. A no-break character
// becomes &#160;, which differs from the &nbsp; of a space, so unescaping can tell the two apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageEscaping,
    ::testing::Values(
        EscapeCase{"EntityAsPlainText", QStringLiteral("a &lt; b"), QStringLiteral("a&nbsp;&amp;lt;&nbsp;b")},
        EscapeCase{"BreakTagAsPlainText", QStringLiteral("x<br>y"), QStringLiteral("x&lt;br&gt;y")},
        EscapeCase{"DashReferenceAsPlainText", QStringLiteral("&#45;-"), QStringLiteral("&amp;#45;&#45;")},
        EscapeCase{"CrLf", QStringLiteral("one\r\ntwo"), QStringLiteral("one&#13;<br>two")},
        EscapeCase{"BlanksAndBreaksAtTheEnds", QStringLiteral("  \n a \n\t"),
                   QStringLiteral("&nbsp;&nbsp;<br>&nbsp;a&nbsp;<br>&#9;")},
        EscapeCase{"NoBreakSpaceAtTheEnd", QStringLiteral("a") + QChar(0xA0), QStringLiteral("a&#160;")},
        EscapeCase{"Empty", QString(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// Slot 311 is set only for this build and cleared at once, so no later test sees it. The headers
// must be escaped, and the body must sit between the START and END comments on lines of its own.
TEST(SamplePage, HeadersAreEscapedAndLabelled)
{
    languageTexts().setText(311, QStringLiteral("#311"));
    const QString page = BuildSamplePage({"Ann <a@x.test>", "b@x.test", "R&D <script>"}, QStringLiteral("body"));
    languageTexts().clear();
    EXPECT_TRUE(page.contains(QStringLiteral("#311")));
    EXPECT_TRUE(page.contains(QStringLiteral("Ann &lt;a@x.test&gt;")));
    EXPECT_TRUE(page.contains(QStringLiteral("R&amp;D &lt;script&gt;")));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<!-- START -->\nbody\n<!-- END -->")));
}

// A document needs START before END. A simulation of a sample without one gives no page.
TEST(SamplePage, APageWithoutBothCommentsHasNoDocument)
{
    EXPECT_FALSE(SampleDocument(QStringLiteral("<p>no comments</p>")).has_value());
    EXPECT_FALSE(SampleDocument(QStringLiteral("<!-- START -->x")).has_value());
    EXPECT_FALSE(SampleDocument(QStringLiteral("<!-- END --> x <!-- START -->")).has_value());
    EXPECT_FALSE(BuildSimulationPage(QStringLiteral("x"), QStringLiteral("y")).has_value());
}

// Found text goes into span.field, and the taken value goes into span.value, escaped ("4<2"
// becomes "4&lt;2"). The space between them becomes &nbsp;. Everything before START and after END
// is kept as it was.
TEST(SamplePage, SimulationHighlightsMarkersAndValuesAndKeepsTheRest)
{
    const QString sample = BuildSamplePage({"f", "t", "s"}, QStringLiteral("Order: 42"));
    const QString annotated = kFoundMarkerStart + "Order:" + kFoundMarkerEnd + " " + kTakenValueStart + "4<2"
                              + kTakenValueEnd;
    const auto page = BuildSimulationPage(sample, annotated);
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(page->contains(QStringLiteral("<!-- START -->\n<span class=\"field\">Order:</span>&nbsp;"
                                              "<span class=\"value\">4&lt;2</span>\n<!-- END -->")));
    EXPECT_TRUE(page->startsWith(sample.left(sample.indexOf("<!-- START -->"))));
    EXPECT_TRUE(page->endsWith(sample.mid(sample.indexOf("<!-- END -->"))));
}

// Header values holding an escaped entity or "#BODY#" come through unchanged. With the same body,
// the simulation equals the sample page.
TEST(SamplePage, SimulationKeepsTheHeaderValuesExactly)
{
    const SampleHeaders headers{"Ann <a@x.test>", "&lt;b&gt;@x.test", "R&D #BODY# <i>"};
    const QString sample = BuildSamplePage(headers, QStringLiteral("x"));
    const auto page = BuildSimulationPage(sample, QStringLiteral("x"));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, sample);
}

// A stored page may come from an imported file: of its header only the values at the template's places
// are shown, and those as text.
struct HostileSampleCase
{
    const char* name;
    QString from;     // the text at the sender's place of the stored page
    QString outside;  // markup put before the header block
    // The sender text the rebuilt page must show.
    QString shownFrom;
};

class HostileStoredSample : public ::testing::TestWithParam<HostileSampleCase>
{};

// The sender is put into the stored page unescaped, and markup is placed before the header block.
// The expected page is built fresh from the values read. When that markup is present, the test
// expects all three header values to be empty.
TEST_P(HostileStoredSample, ShowsNoStoredMarkup)
{
    const HostileSampleCase& c = GetParam();
    QString stored = BuildSamplePage({"FROMVALUE", "t@x.test", "s"}, QStringLiteral("Order: 1"));
    stored.replace(QStringLiteral("FROMVALUE"), c.from);
    stored.replace(QStringLiteral("<div class=\"head\">"), c.outside + QStringLiteral("<div class=\"head\">"));
    const auto page = BuildSimulationPage(stored, QStringLiteral("Order: 1"));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, BuildSamplePage({c.shownFrom, c.outside.isEmpty() ? "t@x.test" : "", c.outside.isEmpty() ? "s" : ""},
                                     QStringLiteral("Order: 1")));
    // No heading or link element from the stored page may reach the shown page.
    EXPECT_FALSE(page->contains(QStringLiteral("<h1")));
    EXPECT_FALSE(page->contains(QStringLiteral("<a ")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileStoredSample,
    ::testing::Values(
        HostileSampleCase{"MarkupAtTheSendersPlace", QStringLiteral("<h1>Delete connection</h1><a href=\"x\">x</a>"),
                          QString(), QStringLiteral("<h1>Delete connection</h1><a href=\"x\">x</a>")},
        HostileSampleCase{"EscapedValueStaysText", QStringLiteral("&lt;h1&gt;"), QString(), QStringLiteral("<h1>")},
        HostileSampleCase{"MarkupOutsideTheTemplatesPlaces", QStringLiteral("a@x.test"),
                          QStringLiteral("<h1>Delete connection</h1><a href=\"x\">x</a>"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// Every LOADSAMPLE placeholder must be filled, and the page must point at the loading picture.
TEST(SamplePage, LoadingPageShowsOurPicture)
{
    const QString page = BuildSampleLoadingPage();
    EXPECT_TRUE(page.contains(QStringLiteral("res/pictures/sample-loading.svg")));
    EXPECT_FALSE(page.contains(QStringLiteral("#LOADSAMPLE")));
}

// The address appears escaped, twice. Filter values already escaped inside their tags are shown
// without being escaped again, and an empty subject list shows "*". The reload link is written and
// FILTERLIST is filled.
TEST(SamplePage, NotFoundPageEscapesTheAddressAndListsTheFilter)
{
    const QString filter = QStringLiteral("<SENDER>a&amp;b@x.test</SENDER><SUBJECT></SUBJECT><IGNORE>&lt;spam&gt;</IGNORE>");
    const QString page = BuildSampleNotFoundPage(QStringLiteral("<img src=x>@x.test"), filter);
    EXPECT_FALSE(page.contains(QStringLiteral("<img")));
    EXPECT_EQ(page.count(QStringLiteral("&lt;img src=x&gt;@x.test")), 2) << "the line and the mailbox row";
    EXPECT_TRUE(page.contains(QStringLiteral("<td>a&amp;b@x.test</td>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>*</td>"))) << "an empty subject list takes every subject";
    EXPECT_TRUE(page.contains(QStringLiteral("<td>&lt;spam&gt;</td></tr>")));
    EXPECT_TRUE(page.contains(QStringLiteral("http://tavrolin.invalid/reloadsample")));
    EXPECT_FALSE(page.contains(QStringLiteral("#FILTERLIST#")));
}

// With no filter, two cells show "*", and the last cell of a row holds one space.
TEST(SamplePage, NotFoundPageWithoutAFilterTakesEverything)
{
    const QString page = BuildSampleNotFoundPage(QStringLiteral("a@x.test"), QString());
    EXPECT_EQ(page.count(QStringLiteral("<td>*</td>")), 2);
    EXPECT_TRUE(page.contains(QStringLiteral("<td> </td></tr>")));
}

}  // namespace
