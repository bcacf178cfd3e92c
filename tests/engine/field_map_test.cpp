/*
 * Checks how a FieldMap is stored and restored. Stored mode codes are translated to internal ones
 * and back. Save writes each field as numbered tags, with escaped text and tokens for blanks and
 * control characters, and Load reads it back with defaults for missing or damaged tags.
 * MergeStored carries stored rules onto a fresh map's columns by name, and AppendColumn gives new
 * columns the end-of-line token of the map's language. A stored column name that starts with a
 * blank gets a log line.
 */
#include "base/LanguageTexts.h"
#include "engine/FieldMap.h"
#include "engine/FieldMapTokens.h"
#include "support/ParamName.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Language text slots 1451 and 1452 are set to their own numbers, so log lines show where each
// text goes. log() hands out a callback that collects lines for logLines().
class FieldMapStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        languageTexts().setText(1451, QStringLiteral("#1451"));
        languageTexts().setText(1452, QStringLiteral("#1452"));
    }

    LogLine log()
    {
        return [this](const QString& line) { m_lines << line; };
    }
    QStringList logLines() const { return m_lines; }

    // Every entry has the same column properties, including a precision above the int range and a
    // negative scale. The rule texts hold &, < and > plus tokens, which Save must escape or keep.
    static FieldMapEntry entry(const QString& name, int mode, int autoIncrement = 0)
    {
        FieldMapEntry e;
        e.column = FieldColumn{1, 4000000000u, -3, -9, autoIncrement, name};
        e.rule = FieldRule{mode, QStringLiteral("Start <&> [SPACE]"), QStringLiteral("[BLANKLINE]"),
                           QStringLiteral("def & <x>"), QStringLiteral("Jump:")};
        return e;
    }

private:
    QStringList m_lines;
};

TEST_F(FieldMapStore, ModeCodesMapBothWays)
{
    // Stored 0 to 5 become 1000 to 1005, 6 becomes 2000 and 400 becomes 1006. Stored 100 to 103,
    // 200 to 203 and 300 to 303 are slots 1 to 3 of the families 3000, 4000, 5000 and 6000, in
    // that order.
    const std::pair<int, int> table[] = {
        {0, 1000}, {1, 1001}, {2, 1002}, {3, 1003}, {4, 1004}, {5, 1005}, {6, 2000}, {400, 1006},
        {100, 3001}, {101, 4001}, {102, 5001}, {103, 6001}, {200, 3002}, {201, 4002}, {202, 5002},
        {203, 6002}, {300, 3003}, {301, 4003}, {302, 5003}, {303, 6003},
    };
    for (const auto& [stored, internal] : table) {
        EXPECT_EQ(ModeFromStored(stored), internal) << stored;
        EXPECT_EQ(ModeToStored(internal), stored) << internal;
    }
    // Stored codes outside the table read as 1000, and so does 104 when it comes from an element.
    // An internal code such as 3017 in an element is kept.
    for (int unknown : {7, 104, 401, -1, 999, 1000})
        EXPECT_EQ(ModeFromStored(unknown), 1000) << unknown;
    EXPECT_EQ(ModeFromElement(3017), 3017);
    EXPECT_EQ(ModeFromElement(104), 1000);
    // 1000 stores as 0, and so do 3000 and 3031, which lie outside slots 1 to 30. Slot 4 and above
    // of each family store unchanged.
    for (int internal : {1000, 7777, 3000, 3031, 999})
        EXPECT_EQ(ModeToStored(internal), 0) << internal;
    for (int internal : {3004, 4017, 5030, 6030})
        EXPECT_EQ(ModeToStored(internal), internal) << internal;
}

// Eight plain modes, four families of 30 slots and one auto-increment field make 129 fields, the
// count Save writes first.
TEST_F(FieldMapStore, EveryFieldAndEveryAttachmentSlotSurvivesSaveAndLoad)
{
    FieldMap map;
    for (int mode : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 2000})
        map.m_fields.push_back(entry(QStringLiteral("col%1").arg(mode), mode));
    for (int base : {3000, 4000, 5000, 6000}) {
        for (int slot = 1; slot <= 30; ++slot)
            map.m_fields.push_back(entry(QStringLiteral("att%1").arg(base + slot), base + slot));
    }
    map.m_fields.push_back(entry(QStringLiteral("id"), 1000, 1));
    map.m_fields[3].rule.endMarker = QStringLiteral("x");
    // Field 4 gets a name with a tab, a line break, a trailing blank and one more character, each
    // written as a bracketed token.
    map.m_fields[4].column = FieldColumn{0, 0, 0, 0, 0, QStringLiteral("\tTab\nLine ") + QChar(char16_t(0xC2A0))};

    // Field 0 shows the tag order: nullable, precision, scale, type, auto-increment and name, then
    // mode and start marker. The & and angle brackets are written as entities.
    const QString saved = map.Save();
    EXPECT_TRUE(saved.startsWith(QStringLiteral("<TAVROLIN_NOF>129</TAVROLIN_NOF><TNULL0>1</TNULL0>"
                                                "<TPREC0>4000000000</TPREC0><TSCAL0>-3</TSCAL0><TSQLT0>-9</TSQLT0>"
                                                "<TAUTO0>0</TAUTO0><TNAME0>col1000</TNAME0><SMODE0>0</SMODE0>"
                                                "<SNAME0>Start &lt;&amp;&gt; [SPACE]</SNAME0>")));
    // Field 8 is the first attachment field (3001), and field 11 is the fourth (3004).
    EXPECT_TRUE(saved.contains(QStringLiteral("<SMODE8>100</SMODE8>")));   // slot 1 keeps its stored code
    EXPECT_TRUE(saved.contains(QStringLiteral("<SMODE11>3004</SMODE11>")));  // slot 4 is written as it is
    EXPECT_TRUE(saved.contains(QStringLiteral("<TNAME4>[\\t]Tab[\\n]Line[SPACE][NBSP]</TNAME4>")));

    FieldMap loaded;
    loaded.Load(saved);
    ASSERT_EQ(loaded.fieldCount(), map.fieldCount());
    for (int i = 0; i < map.fieldCount(); ++i) {
        const FieldMapEntry& a = map.m_fields[static_cast<size_t>(i)];
        const FieldMapEntry& b = loaded.m_fields[static_cast<size_t>(i)];
        EXPECT_EQ(b.column.nullable, a.column.nullable) << i;
        EXPECT_EQ(b.column.precision, a.column.precision) << i;
        EXPECT_EQ(b.column.scale, a.column.scale) << i;
        EXPECT_EQ(b.column.sqlType, a.column.sqlType) << i;
        EXPECT_EQ(b.column.autoIncrement, a.column.autoIncrement) << i;
        EXPECT_EQ(b.column.name, a.column.name) << i;
        EXPECT_EQ(b.rule.mode, a.rule.mode) << i;
        EXPECT_EQ(b.rule.startMarker, a.rule.startMarker) << i;
        EXPECT_EQ(b.rule.endMarker, a.rule.endMarker) << i;
        EXPECT_EQ(b.rule.defaultValue, a.rule.defaultValue) << i;
        EXPECT_EQ(b.rule.jumpMarker, a.rule.jumpMarker) << i;
    }
    // A second Save of the loaded map gives the same text, so nothing drifts through a round trip.
    EXPECT_EQ(loaded.Save(), saved);
}

TEST_F(FieldMapStore, MissingAndDamagedElementsReadAsDefaults)
{
    FieldMap map;
    // With no count tag, or a count that is not a number, the map is empty whatever the other tags
    // hold. An empty map saves only its count.
    map.Load(QString());
    EXPECT_EQ(map.fieldCount(), 0);
    EXPECT_EQ(map.Save(), QStringLiteral("<TAVROLIN_NOF>0</TAVROLIN_NOF>"));
    map.Load(QStringLiteral("<TNAME0>x</TNAME0>"));
    EXPECT_EQ(map.fieldCount(), 0);
    map.Load(QStringLiteral("<TAVROLIN_NOF>abc</TAVROLIN_NOF>"));
    EXPECT_EQ(map.fieldCount(), 0);

    // A count larger than the elements present: the missing fields are empty text fields.
    map.Load(QStringLiteral("<TAVROLIN_NOF> 2 </TAVROLIN_NOF><TNAME0>a</TNAME0><SMODE0>7</SMODE0><TSQLT0>4x</TSQLT0>"
                            "<SEND0>  </SEND0><UNKNOWN>1</UNKNOWN>"));
    // The count ' 2 ' reads as 2 despite its blanks, type '4x' reads as 4 and the unknown stored
    // mode 7 reads as 1000. An end marker of only blanks and a missing one both become
    // [ENDOFLINE], and the unknown tag is ignored.
    ASSERT_EQ(map.fieldCount(), 2);
    EXPECT_EQ(map.m_fields[0].column.name, QStringLiteral("a"));
    EXPECT_EQ(map.m_fields[0].column.sqlType, 4);
    EXPECT_EQ(map.m_fields[0].rule.mode, 1000);
    EXPECT_EQ(map.m_fields[0].rule.endMarker, QStringLiteral("[ENDOFLINE]"));
    const FieldMapEntry& missing = map.m_fields[1];
    EXPECT_EQ(missing.column.name, QString());
    EXPECT_EQ(missing.column.precision, 0u);
    EXPECT_EQ(missing.rule.mode, 1000);
    EXPECT_EQ(missing.rule.endMarker, QStringLiteral("[ENDOFLINE]"));

    // A German map's missing end marker becomes [ZEILENENDE]. Mode 3017 is kept on load and
    // written back unchanged.
    FieldMap german(FieldLocale::of(true));
    german.Load(QStringLiteral("<TAVROLIN_NOF>1</TAVROLIN_NOF><SMODE0>3017</SMODE0>"));
    EXPECT_EQ(german.m_fields[0].rule.endMarker, QStringLiteral("[ZEILENENDE]"));
    EXPECT_EQ(german.m_fields[0].rule.mode, 3017);
    EXPECT_TRUE(german.Save().contains(QStringLiteral("<SMODE0>3017</SMODE0>")));
}

// Blanks at either end of a name are written as [SPACE] tokens and restored on load, and a literal
// [SPACE] inside a name also comes back as a blank. Only the leading blank is reported, in one log
// line giving the stored and the loaded name.
TEST_F(FieldMapStore, ColumnNamesKeepTheirBlanksAndALeadingBlankIsReported)
{
    FieldMap map;
    map.m_fields = {entry(QStringLiteral(" Order No"), 1000), entry(QStringLiteral("Total "), 1000),
                    entry(QStringLiteral("Literal[SPACE]Token"), 1000)};
    const QString saved = map.Save();
    EXPECT_TRUE(saved.contains(QStringLiteral("<TNAME0>[SPACE]Order[SPACE]No</TNAME0>")));

    FieldMap loaded;
    loaded.Load(saved, log());
    EXPECT_EQ(loaded.m_fields[0].column.name, QStringLiteral(" Order No"));
    EXPECT_EQ(loaded.m_fields[1].column.name, QStringLiteral("Total "));
    EXPECT_EQ(loaded.m_fields[2].column.name, QStringLiteral("Literal Token"));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("#1451 [SPACE]Order[SPACE]No#1452 Order No"))) << lines[0].toStdString();

    // DecodeMarkerTokens turns [\n], [\t] and [NBSP] into characters, while EncodeMarkerTokens
    // returns the single character shown unchanged.
    EXPECT_EQ(DecodeMarkerTokens(QStringLiteral("a[\\n]b[\\t]c[NBSP]")),
              QStringLiteral("a\nb\tc") + QChar(char16_t(0xC2A0)));
    EXPECT_EQ(EncodeMarkerTokens(QString(QChar(char16_t(0x00A0)))), QString(QChar(char16_t(0x00A0))));
}

// Stored names match fresh columns with blanks at their ends ignored: 'Name ' matches both 'Name'
// columns, and ' Total' matches 'Total'.
TEST_F(FieldMapStore, MergeCarriesRulesOntoMatchingColumnsOnly)
{
    FieldMap stored;
    stored.m_fields = {entry(QStringLiteral("Name "), 1003), entry(QStringLiteral("Id"), 1002, 1),
                       entry(QStringLiteral("Gone"), 1005), entry(QStringLiteral(" Total"), 3004)};
    stored.m_fields[0].rule.startMarker = QStringLiteral("Name:");
    stored.m_fields[3].rule.startMarker = QStringLiteral("Total:");
    stored.m_fields[3].rule.endMarker.clear();
    const QString storedText = stored.Save();

    FieldMap fresh;
    for (const char* name : {"Name", "Id", "Total", "New", "Name"}) {
        FieldColumn column;
        column.name = QString::fromLatin1(name);
        column.sqlType = 12;
        fresh.AppendColumn(column);
    }
    fresh.m_fields[3].rule.defaultValue = QStringLiteral("own rule");
    // The merge copies each matching rule, including an empty end marker, but keeps the fresh
    // column's own properties. The stored auto-increment 'Id' carries nothing, 'New' keeps its own
    // rule, and 'Gone' has no column and is dropped.
    fresh.MergeStored(storedText, log());

    EXPECT_EQ(fresh.m_fields[0].rule.mode, 1003);
    EXPECT_EQ(fresh.m_fields[0].rule.startMarker, QStringLiteral("Name:"));
    EXPECT_EQ(fresh.m_fields[0].column.sqlType, 12);  // column properties stay the table's
    EXPECT_EQ(fresh.m_fields[0].column.name, QStringLiteral("Name"));
    EXPECT_EQ(fresh.m_fields[4].rule.mode, 1003);  // every matching field takes the rule
    EXPECT_EQ(fresh.m_fields[1].rule.mode, 1000);  // stored auto-increment entries carry nothing
    EXPECT_EQ(fresh.m_fields[1].rule.startMarker, QString());
    EXPECT_EQ(fresh.m_fields[2].rule.mode, 3004);
    EXPECT_EQ(fresh.m_fields[2].rule.endMarker, QString());  // an empty stored end marker stays empty
    EXPECT_EQ(fresh.m_fields[3].rule.defaultValue, QStringLiteral("own rule"));
    EXPECT_EQ(fresh.m_fields[3].rule.endMarker, QStringLiteral("[ENDOFLINE]"));
    EXPECT_FALSE(fresh.Save().contains(QStringLiteral("Gone")));
}

// The German fields are appended to the English map so one loop checks all three. The English and
// German line ends differ, and the auto-increment column gets no end marker. Every new column
// starts in mode 1000 with no start, default or jump text.
TEST_F(FieldMapStore, NewColumnsGetTheLanguagesEndMarkerExceptAutoIncrement)
{
    FieldMap map;
    FieldColumn column;
    column.name = QStringLiteral("a");
    map.AppendColumn(column);
    FieldMap german(FieldLocale::of(true));
    german.AppendColumn(column);
    column.autoIncrement = 1;
    german.AppendColumn(column);
    map.m_fields.insert(map.m_fields.end(), german.m_fields.begin(), german.m_fields.end());
    EXPECT_EQ(map.m_fields[0].rule.endMarker, QStringLiteral("[ENDOFLINE]"));
    EXPECT_EQ(map.m_fields[1].rule.endMarker, QStringLiteral("[ZEILENENDE]"));
    EXPECT_EQ(map.m_fields[2].rule.endMarker, QString());
    for (const FieldMapEntry& f : map.m_fields) {
        EXPECT_EQ(f.rule.mode, 1000);
        EXPECT_TRUE(f.rule.startMarker.isEmpty() && f.rule.defaultValue.isEmpty() && f.rule.jumpMarker.isEmpty());
    }
}

// Merging reads only stored entries without auto-increment, so ' Id' adds no log line and ' Total'
// gives exactly one. That line places the text slots around the stored name and the name it
// matched.
TEST_F(FieldMapStore, MergeReportsAStoredNameWithALeadingBlankOnItsLog)
{
    FieldMap stored;
    stored.m_fields = {entry(QStringLiteral(" Total"), 1000), entry(QStringLiteral(" Id"), 1000, 1)};
    FieldColumn total;
    total.name = QStringLiteral("Total");
    FieldMap fresh;
    fresh.AppendColumn(total);
    fresh.MergeStored(stored.Save(), log());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);  // auto-increment entries are not read
    EXPECT_EQ(lines[0], QStringLiteral("#1451 [SPACE]Total#1452 Total"));
    // Without a log the map is read the same.
    FieldMap quiet;
    quiet.Load(stored.Save());
    EXPECT_EQ(quiet.m_fields[0].column.name, QStringLiteral(" Total"));
}

// The line end a field gets when it has none comes from the locale the map was made with.
struct MapLanguage
{
    const char* name;
    bool german;
    const char* lineEnd;
};

class FieldMapLanguage : public ::testing::TestWithParam<MapLanguage>
{
};

// Tag SEND1 gives field 1 its own end marker, while field 0 falls back to the locale's line end. A
// column appended later, and a later Load into a copy of the map, use the same locale.
TEST_P(FieldMapLanguage, FieldsWithoutAnEndMarkerGetTheLineEndOfTheMapsLocale)
{
    const QString lineEnd = QString::fromUtf8(GetParam().lineEnd);
    FieldMap map(FieldLocale::of(GetParam().german));
    map.Load(QStringLiteral("<TAVROLIN_NOF>2</TAVROLIN_NOF><TNAME0>a</TNAME0><SEND1>x</SEND1>"));
    ASSERT_EQ(map.fieldCount(), 2);
    EXPECT_EQ(map.m_fields[0].rule.endMarker, lineEnd);
    EXPECT_EQ(map.m_fields[1].rule.endMarker, QStringLiteral("x"));
    map.AppendColumn(FieldColumn{});
    EXPECT_EQ(map.m_fields[2].rule.endMarker, lineEnd);
    // A run that reads its columns again loads them into its copy of the map.
    FieldMap reloaded = map;
    reloaded.Load(QStringLiteral("<TAVROLIN_NOF>1</TAVROLIN_NOF>"));
    EXPECT_EQ(reloaded.m_fields[0].rule.endMarker, lineEnd);
}

INSTANTIATE_TEST_SUITE_P(Languages, FieldMapLanguage,
                         ::testing::Values(MapLanguage{"English", false, "[ENDOFLINE]"},
                                           MapLanguage{"German", true, "[ZEILENENDE]"}),
                         ParamNameOfField());

}  // namespace
