// The field editor without widgets: the rules as the grid gives them back, the source list and the
// simulation on a stored sample.
#include "base/LanguageTexts.h"
#include "engine/FieldExtractor.h"
#include "pages/FieldEditorModel.h"
#include "pages/SamplePage.h"
#include "support/TestLanguageFile.h"

#include <gtest/gtest.h>

namespace {

// Every entry built here shares one column type, a precision of 100 and the end marker
// [ENDOFLINE]; only the name, the start marker and the auto-increment value vary, and those are
// all the tests below look at.
FieldMapEntry field(const QString& name, const QString& startMarker = {}, int autoIncrement = 0)
{
    FieldMapEntry entry;
    entry.column.name = name;
    entry.column.sqlType = 12;
    entry.column.precision = 100;
    entry.column.autoIncrement = autoIncrement;
    entry.rule.startMarker = startMarker;
    entry.rule.endMarker = QStringLiteral("[ENDOFLINE]");
    return entry;
}

// The locale comes from FieldLocale::of(false), which is the same call the help test makes for the
// non-German map. The entries are written straight into m_fields.
FieldMap mapOf(std::vector<FieldMapEntry> fields)
{
    FieldMap map(FieldLocale::of(false));
    map.m_fields = std::move(fields);
    return map;
}

// Simulation needs a page built this way. A bare HTML string without its comments is refused, as
// NoSampleOrAPageWithoutItsCommentsDoesNothing shows.
QString sampleWith(const QString& document)
{
    return BuildSamplePage({"shop@x.test", "orders@x.test", "Order"}, document);
}

// Each source in the list drops the start marker, and it does so both in the rule applyRule
// returns and in the rule it stores. The mode is kept. A text mode keeps its marker, which gives
// the contrast.
TEST(FieldEditorModel, SourcesTakingNoMarkerClearTheStartMarker)
{
    FieldEditorModel model(mapOf({field("Order")}), {});
    // The list takes the first attachment-name slot and the thirtieth attachment-data slot, so
    // both ends of the slot range are covered.
    for (const int mode : {FieldMode::AttachmentName + 1, FieldMode::AttachmentData + 30, FieldMode::CurrentTime,
                           FieldMode::BodyText, FieldMode::MimeText, FieldMode::MimeBytes}) {
        SCOPED_TRACE(mode);
        FieldRule rule;
        rule.mode = mode;
        rule.startMarker = QStringLiteral("Order:");
        EXPECT_EQ(model.applyRule(0, rule).startMarker, QString());
        EXPECT_EQ(model.map().m_fields[0].rule.mode, mode);
        EXPECT_EQ(model.map().m_fields[0].rule.startMarker, QString());
    }
    FieldRule text;
    text.mode = FieldMode::TextUpper;
    text.startMarker = QStringLiteral("Order:");
    EXPECT_EQ(model.applyRule(0, text).startMarker, QStringLiteral("Order:"));
}

// The braced rule is, in order, mode, start marker, end marker, default value and jump marker.
// Spaces, tabs and newlines are cut from both ends of each text.
TEST(FieldEditorModel, MarkersAndDefaultAreTrimmed)
{
    FieldEditorModel model(mapOf({field("Order")}), {});
    const FieldRule kept = model.applyRule(0, {FieldMode::Text, " Order: ", "\t; ", "  none ", " Items\n"});
    EXPECT_EQ(kept.startMarker, QStringLiteral("Order:"));
    EXPECT_EQ(kept.endMarker, QStringLiteral(";"));
    EXPECT_EQ(kept.defaultValue, QStringLiteral("none"));
    EXPECT_EQ(kept.jumpMarker, QStringLiteral("Items"));
    // The stored rule must match the trimmed rule that was returned, not the raw input.
    EXPECT_EQ(model.map().m_fields[0].rule.startMarker, QStringLiteral("Order:"));
}

TEST(FieldEditorModel, AnAutoIncrementFieldKeepsItsRule)
{
    FieldEditorModel model(mapOf({field("ID", {}, 1)}), {});
    // With autoIncrement 1 the field keeps its own empty start marker, so the applied "ID:" is
    // dropped.
    EXPECT_EQ(model.applyRule(0, {FieldMode::Text, "ID:", "", "", ""}).startMarker, QString());
}

// A map keeps the line-end token of the language it was made in, so the editor shows either; the help
// beside it names both, each of which the extraction takes for a line end.
TEST(FieldEditorModel, TheEndMarkerHelpNamesEveryLineEndTokenTheEditorShows)
{
    // Both shipped language files are checked. For each one, entry 340 serves as the help text.
    for (const bool german : {false, true}) {
        LanguageTexts texts;
        ASSERT_TRUE(texts.LoadLanguageFile(shippedResDir() + (german ? "/deutsch.lang" : "/english.lang")));
        const QString help = texts.text(340);
        // The first end-marker choice of a language must be that language's own line-end token.
        const QString own = EndMarkerChoices(german).constFirst();
        EXPECT_EQ(own, FieldLocale::of(german).lineEndToken);
        // The token of the other language must also appear in the help, and ReplaceMarkerTokens
        // must turn both tokens into a newline.
        for (const QString& token : {own, FieldLocale::of(!german).lineEndToken}) {
            SCOPED_TRACE(token.toStdString());
            EXPECT_TRUE(help.contains(token)) << help.toStdString();
            EXPECT_EQ(ReplaceMarkerTokens(token), "\n");
        }
    }
}

TEST(FieldEditorModel, TheFirstSourcesCarryEachItsOwnCaption)
{
    // Each pair is the language slot of a caption and the mode it belongs to. The order is the
    // list's order, not numeric order: slot 352 (mode 1001) comes fifth.
    const std::pair<int, int> expected[] = {{351, 1000}, {353, 1002}, {354, 1003}, {355, 1004},
                                            {352, 1001}, {370, 1006}, {356, 1005}, {357, 2000}};
    for (const auto& [slot, mode] : expected)
        languageTexts().setText(slot, testLanguageText(slot));
    const QList<FieldSourceChoice> choices = FieldSourceChoices();
    ASSERT_GE(choices.size(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(choices[i].caption, testLanguageText(expected[i].first));
        EXPECT_EQ(choices[i].mode, expected[i].second);
    }
    languageTexts().clear();
}

TEST(FieldEditorModel, SourceListHoldsEveryAttachmentSlotOfEachKind)
{
    // Slot 358 is the attachment caption template, and NUM in it is replaced by the slot number.
    languageTexts().setText(358, QStringLiteral("name NUM"));
    const QList<FieldSourceChoice> choices = FieldSourceChoices();
    // The list holds 8 fixed sources plus 4 kinds for each of 30 slots, 128 in all. The four kinds
    // of one slot sit together with the name first, so slot n's name is at 8 + 4*(n-1). For slot
    // 30 that is 124, and slot 30's data entry ends the list at 127.
    ASSERT_EQ(choices.size(), 8 + 4 * 30);
    EXPECT_EQ(choices[0].mode, FieldMode::Text);
    EXPECT_EQ(choices[8].mode, FieldMode::AttachmentName + 1);
    EXPECT_EQ(choices[8].caption, QStringLiteral("name 1"));
    EXPECT_EQ(choices.last().mode, FieldMode::AttachmentData + 30);
    EXPECT_EQ(choices[8 + 4 * 29].caption, QStringLiteral("name 30"));
    languageTexts().clear();
}

// The first simulate proposes start markers taken from the field names and stores them in the map.
// The page shows the values as escaped text: the dash becomes &#45;, each space becomes &nbsp; and
// &, < and > become entities.
TEST(FieldEditorModel, AStoredSampleSimulatesWithProposalsTheMapKeeps)
{
    FieldEditorModel model(mapOf({field("Order"), field("Name")}), sampleWith("Order: 4-2\nName: A & B <x>"));
    const auto simulation = model.simulate();
    ASSERT_TRUE(simulation.has_value());
    EXPECT_EQ(simulation->proposal, FieldEditorModel::Proposal::Proposed);
    EXPECT_EQ(model.map().m_fields[0].rule.startMarker, QStringLiteral("Order:"));
    EXPECT_EQ(model.map().m_fields[1].rule.startMarker, QStringLiteral("Name:"));
    EXPECT_TRUE(simulation->page.contains(QStringLiteral("<span class=\"field\">Order:</span>")));
    // The value keeps the space that follows the marker, so it starts with &nbsp;.
    EXPECT_TRUE(simulation->page.contains(QStringLiteral("<span class=\"value\">&nbsp;4&#45;2</span>")));
    EXPECT_TRUE(simulation->page.contains(QStringLiteral("A&nbsp;&amp;&nbsp;B&nbsp;&lt;x&gt;")));
    EXPECT_FALSE(simulation->page.contains(QStringLiteral("<x>")));
    // The second call finds the markers already set, so it proposes nothing and reports Unchanged.
    EXPECT_EQ(model.simulate()->proposal, FieldEditorModel::Proposal::Unchanged) << "markers are set now";
}

// NoneFound covers two cases. In the first, nothing can be proposed because the column name is not
// in the sample. In the second, the marker that is given never occurs.
TEST(FieldEditorModel, NothingProposedAndNoMarkerFoundSaysNoneFound)
{
    FieldEditorModel noMarkers(mapOf({field("Unknown column")}), sampleWith("Order: 42"));
    EXPECT_EQ(noMarkers.simulate()->proposal, FieldEditorModel::Proposal::NoneFound);
    FieldEditorModel neverOccur(mapOf({field("Order", "Invoice:")}), sampleWith("Order: 42"));
    EXPECT_EQ(neverOccur.simulate()->proposal, FieldEditorModel::Proposal::NoneFound);
}

TEST(FieldEditorModel, NoSampleOrAPageWithoutItsCommentsDoesNothing)
{
    // A missing sample gives no simulation at all.
    EXPECT_FALSE(FieldEditorModel(mapOf({field("Order")}), {}).simulate().has_value());
    FieldEditorModel broken(mapOf({field("Order")}), QStringLiteral("<p>Order: 42</p>"));
    EXPECT_FALSE(broken.simulate().has_value());
    // A failed simulation leaves the map untouched.
    EXPECT_EQ(broken.map().m_fields[0].rule.startMarker, QString()) << "nothing proposed";
}

// Markup in the sample comes out as text. The 5 MiB tail is not cut: the page must stay longer
// than 5*1024*1024 characters.
TEST(FieldEditorModel, HostileAndHugeSamplesAreSimulatedAsText)
{
    const QString hostile = QStringLiteral("Order: <script>alert(1)</script><img src=\"http://127.0.0.1:9/x\">\n")
                            + QString(5 * 1024 * 1024, QLatin1Char('x'));
    FieldEditorModel model(mapOf({field("Order")}), sampleWith(hostile));
    const auto simulation = model.simulate();
    ASSERT_TRUE(simulation.has_value());
    EXPECT_EQ(simulation->proposal, FieldEditorModel::Proposal::Proposed);
    EXPECT_FALSE(simulation->page.contains(QStringLiteral("<script")));
    EXPECT_FALSE(simulation->page.contains(QStringLiteral("<img")));
    EXPECT_GT(simulation->page.size(), 5 * 1024 * 1024);
}

}  // namespace
