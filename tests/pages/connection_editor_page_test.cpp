// The connection editor page from a connection's values and the test language file ("#N").
#include "engine/FieldMap.h"
#include "pages/ConnectionEditorPage.h"
#include "pages/PagePlaceholders.h"
#include "pages/PageTemplates.h"
#include "support/LoadedTestLanguage.h"
#include "support/ParamName.h"
#include "support/TemplateFill.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The text of a language slot, which under the test language file is "#N".
QString text(int slot)
{
    return testLanguageText(slot);
}

// Builds a field map entry for a text column: SQL type 12 with precision 255, shown in the plain
// case as VARCHAR (255 B). Mode and start marker form the rule.
FieldMapEntry field(const QString& column, int mode, const QString& marker = {})
{
    FieldMapEntry entry;
    entry.column.name = column;
    entry.column.sqlType = 12;
    entry.column.precision = 255;
    entry.column.nullable = 1;
    entry.rule.mode = mode;
    entry.rule.startMarker = marker;
    return entry;
}

// Serializes the entries with FieldMap::Save into the string a connection stores as its fields.
QString fieldsOf(std::vector<FieldMapEntry> fields)
{
    FieldMap map;
    map.m_fields = std::move(fields);
    return map.Save();
}

// A connection's stored details plus its account entry, left empty when no account is linked.
struct Connection
{
    ConnectionDetails details;
    std::optional<AccountEntry> account;
};

// A connection with an IMAP account, a filter, a target and one text field; each case changes it.
Connection plainConnection()
{
    Connection c;
    c.details.id = 12;
    c.details.name = "Orders";
    c.details.enabled = 1;
    c.details.accountId = 4;
    c.details.filter = "<SENDER>shop</SENDER><SUBJECT>order</SUBJECT><IGNORE>spam</IGNORE>";
    c.details.targetString = "DRIVER={SQLite3};Database=/tmp/orders.db";
    c.details.table = "orders";
    c.details.fields = fieldsOf({field("subject", 1000, "Subject:")});
    // Server type 1 with accountId 4 matching the entry's id is what the page shows as an IMAP
    // account.
    c.account = AccountEntry{4, "anna@example.org", 1, "imap.example.org"};
    return c;
}

// The name becomes the test's name; change edits a copy of the plain connection before the page is
// built.
struct EditorCase
{
    const char* name;
    std::function<void(Connection&)> change;
    QStringList present;  // pieces of the page
    QStringList absent;
    QStringList placeholders = {};  // "#X#" of the values, shown as text and never filled
};

class ConnectionEditorPage : public ::testing::TestWithParam<EditorCase>
{
protected:
    LoadedTestLanguage m_language;
};

TEST_P(ConnectionEditorPage, Shows)
{
    ASSERT_TRUE(m_language.loaded());
    // Every case starts from the same plain connection, so each case states only what it changes.
    Connection connection = plainConnection();
    GetParam().change(connection);
    const QString page = BuildConnectionEditorPage(connection.details, connection.account, FieldLocale::of(false));
    // The leftover placeholders must match the case's list exactly, in order; most cases list
    // none.
    EXPECT_EQ(PlaceholdersOf(page), GetParam().placeholders) << qPrintable(PlaceholdersOf(page).join(' '));
    for (const QString& piece : GetParam().present)
        EXPECT_TRUE(page.contains(piece)) << qPrintable(piece) << "\n" << qPrintable(page);
    for (const QString& piece : GetParam().absent)
        EXPECT_FALSE(page.contains(piece)) << qPrintable(piece);
}

// Opens a row with a label slot's text and a value but leaves it open, so callers can append a
// button cell or match only this prefix.
QString row(int label, const QString& value)
{
    return "<tr><td>" + text(label) + "</td><td>" + value + "</td>";
}

QString green(const QString& t) { return "<span class=\"green\">" + t + "</span>"; }
QString red(const QString& t) { return "<span class=\"red\">" + t + "</span>"; }
QString button(const QString& command, const QString& caption)
{
    return "<a class=\"but\" href=\"http://tavrolin.invalid/" + command + "\">" + caption + "</a>";
}

// An enabled connection shows slot 151 in green and a disable button with slot 154.
const QString kEnabled = row(150, green(text(151))) + "<td>" + button("disableeditcon", text(154)) + "</td></tr>";

// The ENABLED 7 case shows that any non-zero value counts as enabled, not just 1.
const EditorCase kCases[] = {
    {"plain IMAP connection", [](Connection&) {},
     {"<p class=\"title\">Orders</p>", row(138, "Orders"), kEnabled, row(332, "12"),
      button("closeeditcon", text(143)) + "&nbsp; " + button("copyeditcon", text(525)),
      row(164, text(20) + " anna@example.org (IMAP)"), row(620, text(622)), row(382, text(383)),
      row(186, "shop") + "<td>" + button("editconaccount", text(430)) + "</td></tr>\n",
      row(187, "order"), row(215, "spam") + "<td>" + button("editconaccount", text(431)), row(580, text(581)),
      row(227, "DRIVER={SQLite3};Database=/tmp/orders.db"), row(245, "orders"), row(318, "1 " + text(1357)),
      "<tr><td>Subject:</td><td>subject</td><td>" + text(259) + ": VARCHAR (255 B)</td><td>" + text(256)
          + "</td><td><a class=\"but\" href=\"http://tavrolin.invalid/editconfield?0\">" + text(277) + "</a></td></tr>"},
     {}},
    {"ENABLED 0", [](Connection& c) { c.details.enabled = 0; },
     {row(150, red(text(152))) + "<td>" + button("enableeditcon", text(153)) + "</td></tr>"},
     {"disableeditcon"}},
    {"ENABLED 7", [](Connection& c) { c.details.enabled = 7; }, {kEnabled}, {"enableeditcon"}},
    {"no account",
     [](Connection& c) {
         // Without an account, the account row shows slot 166 in red, and both folder and
         // old-message rows stay blank, even with mode 2 set.
         c.details.accountId = -1;
         c.account.reset();
         c.details.oldMessageMode = 2;
     },
     {row(164, red(text(166))), row(620, "&nbsp;"), row(382, "&nbsp;")}, {"(IMAP)", "(POP3)"}},
    {"POP3 with the move rule",
     [](Connection& c) {
         // Server type 3 shows as POP3, which shows neither folder. The folder row gives slot 628
         // and the move rule gives slot 387.
         c.account->serverType = 3;
         c.details.oldMessageMode = 2;
         c.details.oldMessageFolder = "Done";
         c.details.sourceFolder = "Archive";
     },
     {row(164, text(20) + " anna@example.org (POP3)"), row(382, text(387)), row(620, text(628))}, {"Done", "Archive"}},
    {"POP3 delete", [](Connection& c) {
         // Type 4 is also shown as POP3, and mode 1 there gives slot 386.
         c.account->serverType = 4;
         c.details.oldMessageMode = 1;
     }, {row(382, text(386))}, {}},
    {"IMAP move with an empty folder",
     [](Connection& c) {
         // A folder of only blanks shows the move text, slot 385, followed by a blank, and the
         // folder row falls back to slot 622 as for an empty folder.
         c.details.oldMessageMode = 2;
         c.details.sourceFolder = "   ";
     },
     {row(382, text(385) + " "), row(620, text(622))}, {}},
    {"IMAP old-message mode outside the three", [](Connection& c) { c.details.oldMessageMode = 5; },
     {row(382, "&nbsp;")}, {}},
    {"empty filter", [](Connection& c) { c.details.filter.clear(); },
     {row(186, "*"), row(187, "*"), row(215, " ")}, {}},
    {"attachment field modes",
     [](Connection& c) {
         // The thousands of a mode choose the text and the rest is shown as a number: 3002 gives
         // "#358 2", 4012 gives "#359 12". The nine fields get edit links 0 to 8, and the count
         // row shows 9 with slot 320. A single field shows 1 with slot 1357.
         c.details.fields = fieldsOf({field("name", 3002, "x"), field("size", 4012), field("type", 5001),
                                      field("data", 6030), field("now", 1001), field("eml", 1005),
                                      field("raw", 2000), field("body", 1006), field("plain", 1000, "A:")});
     },
     {"<td><span class=\"iauto\">#358 2</span></td><td>name</td>", "<span class=\"iauto\">#359 12</span>",
      "<span class=\"iauto\">#360 1</span>", "<span class=\"iauto\">#361 30</span>",
      "<span class=\"iauto\">" + text(352) + "</span>", "<span class=\"iauto\">" + text(356) + "</span>",
      "<span class=\"iauto\">" + text(357) + "</span>", "<span class=\"iauto\">" + text(370) + "</span>",
      "<tr><td>A:</td><td>plain</td>", "editconfield?8", row(318, "9 " + text(320))},
     {"editconfield?9"}},
    {"zero fields", [](Connection& c) { c.details.fields.clear(); },
     {row(318, "0 " + text(320)), "<tr><td colspan=\"4\">" + text(269) + "<td>&nbsp;</td></tr>"}, {"editconfield"}},
    {"no target and no table",
     [](Connection& c) {
         // A missing target string and table show slots 229 and 247 in red.
         c.details.targetString.clear();
         c.details.table.clear();
     },
     {row(227, red(text(229))), row(245, red(text(247)))}, {}},
    {"passwords in the target string masked",
     [](Connection& c) {
         // Values of PWD and Password are masked as ****, including a braced value holding a
         // semicolon, while UID stays readable.
         c.details.targetString = "DRIVER={PostgreSQL Unicode};UID=anna;PWD={s3cr;et};Password=hunter2";
     },
     {"UID=anna;PWD=****;Password=****"}, {"s3cr", "hunter2"}},
    {"no .eml copy", [](Connection& c) { c.details.saveEmlFlag = 1; }, {row(580, text(582))}, {}},
    {"markup in every value",
     [](Connection& c) {
         // Every value is escaped, so no raw tag reaches the page. Placeholder-like names in
         // values stay as text and are reported as leftover placeholders instead of being filled.
         c.details.name = "A&B <b>#NAME2#</b>";
         c.account->email = "x&y<z>@example.org";
         // The filter's entity-encoded values appear with the same entities, and the quotes are
         // kept.
         c.details.filter = "<SENDER>a&amp;b</SENDER><SUBJECT>&lt;i&gt;</SUBJECT><IGNORE>\"q\" &amp; #SOURCE#</IGNORE>";
         c.details.sourceFolder = "In&<box>";
         c.details.targetString = "DRIVER={X};Database=/tmp/a&<b>.db";
         c.details.table = "t&<1>";
         c.details.fields = fieldsOf({field("c&<d>", 1000, "S&<e>:")});
     },
     {"<p class=\"title\">A&amp;B &lt;b&gt;#NAME2#&lt;/b&gt;</p>", row(138, "A&amp;B &lt;b&gt;#NAME2#&lt;/b&gt;"),
      row(164, text(20) + " x&amp;y&lt;z&gt;@example.org (IMAP)"), row(186, "a&amp;b"), row(187, "&lt;i&gt;"),
      row(215, "\"q\" &amp; #SOURCE#"), row(620, "In&amp;&lt;box&gt;"), row(227, "DRIVER={X};Database=/tmp/a&amp;&lt;b&gt;.db"),
      row(245, "t&amp;&lt;1&gt;"), "<tr><td>S&amp;&lt;e&gt;:</td><td>c&amp;&lt;d&gt;</td>"},
     {"<b>", "<box>", "<i>"},
     {"NAME2", "SOURCE"}},
};

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectionEditorPage, ::testing::ValuesIn(kCases), ParamNameOfField());

TEST(ConnectionEditorPageTexts, EachFixedTextStandsInItsOwnPlace)
{
    LoadedTestLanguage language;
    ASSERT_TRUE(language.loaded());
    // Each template placeholder paired with the language slot whose text must stand in its place.
    const std::pair<const char*, int> placed[] = {
        {"CLOSE", 143},    {"COPY", 525},      {"DELETE", 526},       {"EXPORT", 527},    {"REPORT", 541},
        {"EDITCON", 140},  {"EDITCON1", 141},  {"EDITCON2", 142},     {"NAME", 138},      {"NAME2", 139},
        {"STATUS", 150},   {"CONIDSILENT", 332}, {"CONIDSILENT2", 333}, {"SOURCE", 161},  {"SOURCE1", 162},
        {"SOURCE2", 163},  {"ACCOUNT", 164},   {"ACCOUNT2", 165},     {"IMAPSOURCEFOLDER", 620},
        {"IMAPSOURCEFOLDER2", 621}, {"OLDMSG", 382}, {"OLDMSG2", 388}, {"SAVEEML", 580}, {"SAVEEML2", 583},
        {"RESETMSG", 435}, {"RESETMSG1", 436}, {"RESETMSG2", 437},    {"TARGET", 224},    {"TARGET1", 225},
        {"TARGET2", 226},  {"ODBC", 227},      {"ODBC2", 228},        {"TABLE", 245},     {"TABLE2", 246},
        {"TABLE3", 263},   {"SETTINGS", 272},  {"SETTINGS1", 273},    {"SETTINGS2", 274}, {"RELATION", 318},
        {"RELATION2", 319}, {"FIELDS", 265},   {"FIELDS1", 266},      {"FIELDS2", 267},   {"FIELDS3", 278},
        {"FIELDS4", 268},
    };
    QMap<QString, QString> fixed;
    for (const auto& [name, slot] : placed)
        fixed.insert(QLatin1String(name), text(slot));
    const Connection connection = plainConnection();
    const QString page = BuildConnectionEditorPage(connection.details, connection.account, FieldLocale::of(false));
    // The built page must match the editor template with each of these fixed texts in its own
    // placeholder.
    EXPECT_TRUE(PageFillsTemplate(page, LoadTextTemplate(PageTemplates::kConnectionEditor), fixed)) << qPrintable(page);
}

}  // namespace
