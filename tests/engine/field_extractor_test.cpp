/*
 * Checks how ExtractValues takes field values out of a text document using start, end and jump
 * markers, working on the fixture order.txt. Each rule runs once plainly and once in annotate
 * mode, which returns the document with tags around each found marker and taken value. The two
 * modes must agree for a single field but differ when fields share a marker. Further tests cover
 * which field kinds get values, when extraction is refused, the month-first time format, and
 * AutoAssignMarkers, which proposes start markers from column names.
 */
#include "app/AppSettings.h"
#include "engine/FieldExtractor.h"
#include "engine/FieldMap.h"
#include "support/ParamName.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

namespace {

// Reads a fixture from the test data folder. A file that cannot be opened gives an empty string,
// which ExtractValues treats as no document.
QString fixture(const char* name)
{
    QFile file(QStringLiteral(TAVROLIN_TEST_DATA "/extract/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Builds a VARCHAR field (SQL type 12) with the given mode and markers. The column name only
// matters for marker proposals.
FieldMapEntry textField(int mode, const char* start, const char* end, const char* jump = "", const char* name = "c")
{
    FieldMapEntry field;
    field.column.name = QString::fromUtf8(name);
    field.column.sqlType = 12;
    field.rule.mode = mode;
    field.rule.startMarker = QString::fromUtf8(start);
    field.rule.endMarker = QString::fromUtf8(end);
    field.rule.jumpMarker = QString::fromUtf8(jump);
    return field;
}

// One rule and the value it must give. The expected text is UTF-8 and may contain line breaks.
struct ExtractCase
{
    const char* what;
    int mode;
    const char* start;
    const char* end;
    const char* jump;
    const char* expected;
};

// Every case runs alone on the fixture document order.txt.
const ExtractCase kCases[] = {
    {"rest of the first line that begins with the marker", 1000, "Name:", "[ENDOFLINE]", "", " Jürgen Weber"},
    {"German line-end token works in English", 1000, "Name:", "[ZEILENENDE]", "", " Jürgen Weber"},
    {"line-break token ends the value", 1000, "Name:", "[LINEBREAK]", "", " Jürgen Weber"},
    {"German line-break token", 1000, "Name:", "[ZEILENUMBRUCH]", "", " Jürgen Weber"},
    {"start marker is trimmed, a blank token keeps its blank", 1000, "  Amount:[SPACE] ", "[SPACE]", "", "1.234,56"},
    {"German blank token", 1000, "Amount:[LEERZEICHEN]", "[LEERZEICHEN]", "", "1.234,56"},
    {"marker only in the middle of a line is not found", 1000, "inside", "[ENDOFLINE]", "", ""},
    {"empty start marker gives nothing", 1000, "", "[ENDOFLINE]", "", ""},
    {"end marker that does not occur", 1000, "Name:", "NOWHERE", "", ""},
    {"empty end marker gives the empty value", 1000, "Name:", "", "", ""},
    {"blank line ends the value, line breaks kept", 1000, "Notes:", "[BLANKLINE]", "", "\nline one\nline two"},
    {"German blank-line token", 1000, "Notes:", "[LEERZEILE]", "", "\nline one\nline two"},
    {"mode 1002 makes line breaks blanks", 1002, "Notes:", "[BLANKLINE]", "", " line one line two"},
    {"mode 1003 upper-cases", 1003, "Name:", "[ENDOFLINE]", "", " JÜRGEN WEBER"},
    {"mode 1004 lower-cases", 1004, "Name:", "[ENDOFLINE]", "", " jürgen weber"},
    {"jump marker moves the search", 1000, "Name:", "[ENDOFLINE]", "Section B", " Second Name"},
    {"jump marker that does not occur empties the field", 1000, "Name:", "[ENDOFLINE]", "Missing", ""},
    {"one-character jump marker misses the next line", 1000, "Key:", "[ENDOFLINE]", "X", " second"},
    {"jump marker on the first line searches from the start", 1000, "Header-From-Line:", "[ENDOFLINE]",
     "Header-From-Line:", " Anna Berg <anna@example.org>"},
    {"start marker spanning a line break", 1000, "Notes:[LINEBREAK]line one", "[BLANKLINE]", "", "\nline two"},
    {"end marker text other than a token", 1000, "Header-Subject: Order", "1", "", " 47"},
};

class Extraction : public ::testing::TestWithParam<ExtractCase>
{
protected:
    // Forces English, so the cases with German tokens show that those tokens work whatever the
    // language setting.
    void SetUp() override { appSettings().change([](SettingsValues& v) { v.m_bGerman = false; }); }
};

// Each case is extracted twice from fresh maps, once plainly and once with an annotation string,
// and both must give the same value.
TEST_P(Extraction, TakesTheValueTheRuleDescribes)
{
    const ExtractCase& c = GetParam();
    FieldMap map;
    map.m_fields.push_back(textField(c.mode, c.start, c.end, c.jump));
    const FieldValues found = ExtractValues(map, fixture("order.txt"));
    ASSERT_TRUE(found.extracted);
    ASSERT_EQ(found.values.size(), 1);
    EXPECT_EQ(found.values[0], QString::fromUtf8(c.expected)) << c.what;

    // The annotate mode takes the same value for a single field and shows it tagged.
    FieldMap annotating;
    annotating.m_fields.push_back(textField(c.mode, c.start, c.end, c.jump));
    QString annotated;
    const FieldValues tagged = ExtractValues(annotating, fixture("order.txt"), &annotated);
    ASSERT_TRUE(tagged.extracted);
    EXPECT_EQ(tagged.values[0], found.values[0]) << c.what;
    // Only a non-empty value is looked for between the taken-value tags.
    if (!found.values[0].isEmpty()) {
        EXPECT_TRUE(annotated.contains(kTakenValueStart + found.values[0] + kTakenValueEnd)) << c.what;
    }
}

// Test names come from each case's what text.
INSTANTIATE_TEST_SUITE_P(Rules, Extraction, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return paramName(info.param.what); });

// Two fields share the same start marker. Importing searches from the document start for each
// field, so both get ' first'. Annotating tags each occurrence only once, so the second field gets
// nothing and the following 'Key: second' line stays untagged.
TEST(ExtractionMap, ImportFieldsDoNotInfluenceEachOtherButAnnotationTakesEachOccurrenceOnce)
{
    const QString doc = fixture("order.txt");
    FieldMap import;
    import.m_fields = {textField(1000, "Key:", "[ENDOFLINE]"), textField(1000, "Key:", "[ENDOFLINE]")};
    const FieldValues imported = ExtractValues(import, doc);
    ASSERT_TRUE(imported.extracted);
    EXPECT_EQ(imported.values, (QStringList{" first", " first"}));

    FieldMap editor;
    editor.m_fields = import.m_fields;
    QString annotated;
    const FieldValues edited = ExtractValues(editor, doc, &annotated);
    ASSERT_TRUE(edited.extracted);
    EXPECT_EQ(edited.values, (QStringList{" first", ""}));
    EXPECT_EQ(annotated.count(kFoundMarkerStart), 1);
    EXPECT_TRUE(annotated.startsWith(QStringLiteral("Header-From-Line:")));  // added line breaks are gone
    EXPECT_TRUE(annotated.contains(QStringLiteral("\n") + kFoundMarkerStart + "Key:" + kFoundMarkerEnd + kTakenValueStart
                                   + " first" + kTakenValueEnd + "\nKey: second"));
}

// The found-marker tag is written as soon as the start marker is found. Without the end marker, no
// value is taken and no taken-value tag appears.
TEST(ExtractionMap, AnnotateTagsAFoundMarkerEvenWithoutItsEnd)
{
    FieldMap map;
    map.m_fields = {textField(1000, "Name:", "NOWHERE")};
    QString annotated;
    const FieldValues found = ExtractValues(map, fixture("order.txt"), &annotated);
    ASSERT_TRUE(found.extracted);
    EXPECT_EQ(found.values[0], QString());
    EXPECT_TRUE(annotated.contains(kFoundMarkerStart + "Name:" + kFoundMarkerEnd + QString::fromUtf8(" Jürgen")));
    EXPECT_FALSE(annotated.contains(kTakenValueStart));
}

// Of five fields, only the CurrentTime one gets a value, and its auto-increment flag is ignored.
// The auto-increment text field and the MimeText, BodyText and AttachmentName + 1 modes all stay
// empty.
TEST(ExtractionMap, OnlyTextAndTimeFieldsGetValuesAndRefusalsLeaveEveryValueEmpty)
{
    FieldMap map;
    FieldMapEntry autoField = textField(1000, "Name:", "[ENDOFLINE]");
    autoField.column.autoIncrement = 1;
    FieldMapEntry timeField = textField(FieldMode::CurrentTime, "Name:", "[ENDOFLINE]");
    timeField.column.autoIncrement = 1;  // not looked at for the time
    map.m_fields = {autoField, timeField, textField(FieldMode::MimeText, "Name:", "[ENDOFLINE]"),
                    textField(FieldMode::BodyText, "Name:", "[ENDOFLINE]"),
                    textField(FieldMode::AttachmentName + 1, "Name:", "[ENDOFLINE]")};
    const FieldValues found = ExtractValues(map, fixture("order.txt"));
    ASSERT_TRUE(found.extracted);
    EXPECT_EQ(found.values[0], QString());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(found.values[1])
                    .hasMatch())
        << found.values[1].toStdString();
    EXPECT_EQ(found.values.mid(2), (QStringList{"", "", ""}));

    // Connection mode 1 refuses extraction, and so does an empty document in mode 0. Either way
    // every field still gets an empty value, and the annotation string is left as it was.
    map.m_nConnectionMode = 1;
    const FieldValues refused = ExtractValues(map, fixture("order.txt"));
    EXPECT_FALSE(refused.extracted);
    EXPECT_EQ(refused.values, (QStringList{"", "", "", "", ""}));
    map.m_nConnectionMode = 0;
    QString annotated = QStringLiteral("untouched");
    const FieldValues empty = ExtractValues(map, QString(), &annotated);
    EXPECT_FALSE(empty.extracted);
    EXPECT_EQ(annotated, QStringLiteral("untouched"));
    EXPECT_EQ(empty.values.size(), 5);
}

TEST(ExtractionMap, TimeFieldShowsTheMonthFirst)
{
    // The month comes before the day, as in 03/07 for month 3, day 7.
    EXPECT_EQ(FormatFieldTime(QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9))), QStringLiteral("03/07/2024 14:05:09"));
    EXPECT_EQ(FormatFieldTime(QDateTime()), QStringLiteral("00/00/0000 -01:-01:-01"));
}

struct ProposalCase
{
    const char* what;
    const char* column;
    const char* expected;
};

// The cases cover the name as stored, in capitals and capitalised, followed by a colon, ' =' or
// '='. A trailing colon, equals sign or blank is stripped before the search, so ' Notes = ' looks
// for 'Notes' and finds 'Notes:'. A name that is only a colon leaves nothing to search for.
const ProposalCase kProposals[] = {
    {"name as it stands with a colon", "Name", "Name:"},
    {"mixed case loses to capitals with blank and equals", "OrderNo", "ORDERNO ="},
    {"capitalised form", "QUANTITY", "Quantity="},
    {"trailing colon is removed before the search", "Amount:", "Amount:"},
    {"trailing equals is removed too", " Notes = ", "Notes:"},
    {"name that occurs nowhere", "Missing", ""},
    {"name that is only a colon", ":", ""},
};

class Proposal : public ::testing::TestWithParam<ProposalCase>
{
};

TEST_P(Proposal, FindsTheFirstFormAndSeparatorThatStartALine)
{
    const ProposalCase& c = GetParam();
    FieldMap map;
    map.m_fields = {textField(1000, "", "[ENDOFLINE]", "", c.column)};
    // AutoAssignMarkers returns true only when it set a marker, which here means the expected
    // marker is not empty.
    EXPECT_EQ(map.AutoAssignMarkers(fixture("order.txt")), *c.expected != '\0') << c.what;
    EXPECT_EQ(map.m_fields[0].rule.startMarker, QString::fromUtf8(c.expected)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Names, Proposal, ::testing::ValuesIn(kProposals),
                         [](const auto& info) { return paramName(info.param.what); });

// Only mode 1000 fields without auto-increment get proposals. 'Name' in mode 1002 and the
// auto-increment 'Amount' stay empty, even though the fixture holds their names. A field that gets
// a proposal keeps its end marker.
TEST(ProposalMap, OnlyPlainTextFieldsOfAMapWithoutMarkers)
{
    const QString doc = fixture("order.txt");
    FieldMap map;
    map.m_fields = {textField(1002, "", "[ENDOFLINE]", "", "Name"), textField(1000, "", "[ENDOFLINE]", "", "Key")};
    map.m_fields.push_back(textField(1000, "", "", "", "Amount"));
    map.m_fields.back().column.autoIncrement = 1;
    EXPECT_TRUE(map.AutoAssignMarkers(doc));
    EXPECT_EQ(map.m_fields[0].rule.startMarker, QString());
    EXPECT_EQ(map.m_fields[1].rule.startMarker, QStringLiteral("Key:"));
    EXPECT_EQ(map.m_fields[2].rule.startMarker, QString());
    EXPECT_EQ(map.m_fields[1].rule.endMarker, QStringLiteral("[ENDOFLINE]"));

    // Once any text field has a marker nothing is proposed.
    FieldMap marked;
    marked.m_fields = {textField(1003, "Anything", "[ENDOFLINE]", "", "X"), textField(1000, "", "", "", "Name")};
    EXPECT_FALSE(marked.AutoAssignMarkers(doc));
    EXPECT_EQ(marked.m_fields[1].rule.startMarker, QString());

    // Connection mode 2 refuses proposals even once the map has no markers, and an empty document
    // gives no proposals.
    marked.m_nConnectionMode = 2;
    marked.m_fields[0].rule.startMarker.clear();
    EXPECT_FALSE(marked.AutoAssignMarkers(doc));
    EXPECT_FALSE(map.AutoAssignMarkers(QString()));
}

}  // namespace
