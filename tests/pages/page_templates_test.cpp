// The compiled-in templates: loading rules, and each template's placeholders and links as the pages
// need them.
#include "base/LogSink.h"
#include "pages/CommandLink.h"
#include "pages/PagePlaceholders.h"
#include "pages/PageTemplates.h"
#include "support/ParamName.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Keeps every line given to AddLogLine so the test can count and read them.
class RecordingLog final : public LogSink
{
public:
    QStringList lines;
    void AddLogLine(const QString& text) override { lines << text; }
};

// A leading U+FEFF is dropped, along with text outside the start and end markers and every "\r".
// Blank lines and trailing blanks are trimmed, so the block between the markers becomes
// "<p>a</p>\n<p>b</p>". Without markers the whole text is trimmed. With only an end marker, what
// comes before it is kept.
TEST(PageTemplates, PageTextDropsMarkersOuterTextAndCarriageReturns)
{
    const QString text = QString(QChar(0xFEFF)) + "note\r\n<DRAVIK>\r\n\r\n<p>a</p>\r\n<p>b</p>  \r\n</DRAVIK>\r\ntail</DRAVIK>";
    EXPECT_EQ(TemplatePageText(text), QStringLiteral("<p>a</p>\n<p>b</p>"));
    EXPECT_EQ(TemplatePageText(QString(QChar(0xFEFF)) + " <p>no markers</p>\r\n"), QStringLiteral("<p>no markers</p>"));
    EXPECT_EQ(TemplatePageText("<p>start</p></DRAVIK>after"), QStringLiteral("<p>start</p>"));
}

// The sink is removed before the assertions. A failing ASSERT returns early, and the global sink
// would otherwise be left pointing at the destroyed local log.
TEST(PageTemplates, AMissingTemplateGivesAnEmptyPageAndALogLine)
{
    RecordingLog log;
    installLogSink(&log);
    EXPECT_TRUE(LoadTextTemplate(999).isEmpty());
    EXPECT_TRUE(LoadTextTemplateFrom(":/templates/missing.html").isEmpty());
    installLogSink(nullptr);
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[0].contains("999"));
    EXPECT_TRUE(log.lines[1].contains("missing.html"));
}

// Checks only that each selector string occurs somewhere in the compiled-in sheet.
TEST(PageTemplates, TheSharedStyleSheetIsCompiledIn)
{
    const QByteArray css = PageStyleSheet();
    for (const char* rule : {"a.but", "table.tab", ".red", ".green", ".conhelp", ".iauto", "tr.error", "tr.reset",
                             ".big", "table.tab2", "td.lll", "td.rrr", ".head", "table.inner", ".field", ".value"})
        EXPECT_TRUE(css.contains(rule)) << rule;
}

// One compiled-in template, with the placeholder names and command links the test expects in it.
struct TemplateRow
{
    const char* name;
    int id;
    QStringList placeholders;  // every one the page's builder fills
    QStringList commands;      // the command links written in the template itself
};

// Inclusive range: numbered("ACCOUNTS", 1, 4) gives ACCOUNTS1 to ACCOUNTS4. If first is greater
// than last, the list is empty.
QStringList numbered(const QString& stem, int first, int last)
{
    QStringList names;
    for (int n = first; n <= last; ++n)
        names << stem + QString::number(n);
    return names;
}

// Placeholders are compared as a set, but commands are compared as a list, in order of first
// appearance in the template.
const TemplateRow kTemplates[] = {
    {"settings", PageTemplates::kSettings,
     QStringList{"TITLE", "VERSION", "HOMELINK", "VER", "VER2", "RELEASE", "RELEASE2", "DATE", "DATE2", "FREEUPDATE",
                 "FREEUPDATE3", "HOMEPAGE", "HOMEPAGE2", "HOMEPAGE3", "SETTINGS", "SETTINGS2", "SETTINGS3", "TIMER",
                 "TIMER2", "TIMER3", "AUTO", "AUTO1", "AUTO2", "AUTOUPDATE", "AUTOUPDATE2", "AUTOUPDATE3", "LANG",
                 "LANG2", "LANG3", "DATEFORMAT", "DATEFORMAT2", "DATEFORMAT3", "TRAYNOTIFY", "TRAYNOTIFY2",
                 "TRAYNOTIFY3", "ANONEMAIL", "ANONEMAIL2", "ANONEMAIL3", "ANONSUBJECT", "ANONSUBJECT2",
                 "ANONSUBJECT3", "DPARCHIVE", "DPARCHIVE2", "FOLDERS", "FOLDERS2", "FOLDERS3", "DATA", "DATA2",
                 "DATA3", "LOGFILE", "LOGFILE2", "LOGFILE3", "LOGFILE4", "MESSAGEFOLDER", "MESSAGEFOLDER2",
                 "MESSAGEFOLDER3"}
         + numbered("DATAPROT", 1, 3) + numbered("PROGRAM", 1, 3),
     {"checkupdate", "settimer", "autoupdate", "language", "dateformat", "traynotify", "anonymizeemail",
      "anonymizesubject", "datafolder", "openlog", "browselog", "browsemessagefolder"}},
    {"accounts", PageTemplates::kAccounts,
     QStringList{"ACCOUNTS", "ADDACCOUNT", "LISTACCOUNTS"} + numbered("ACCOUNTS", 1, 4), {"addaccount"}},
    {"connections", PageTemplates::kConnections,
     QStringList{"IMGPATH", "CONNECTS", "TIMER1", "TIMER2", "ADDCONNECT", "IMPORTCONNECT", "TIMER3", "TIMER4",
                 "LOGFILE", "LOGFILE2", "LISTCONNECTS", "CONHELPINFO"}
         + numbered("CONNECT", 1, 4),
     {"addconnect", "importconnect", "timerconnect", "runallconnect", "openlog", "browselog"}},
    {"connection editor", PageTemplates::kConnectionEditor,
     QStringList{"NAME1", "CLOSE", "COPY", "EXPORT", "DELETE", "REPORT", "EDITCON", "EDITCON1", "EDITCON2", "NAME",
                 "NAME2", "STATUS", "STATUS1", "STATUS2", "CONIDSILENT", "CONIDSILENT1", "CONIDSILENT2", "SOURCE",
                 "SOURCE1", "SOURCE2", "ACCOUNT", "ACCOUNT1", "ACCOUNT2", "IMAPSOURCEFOLDER", "IMAPSOURCEFOLDER1",
                 "IMAPSOURCEFOLDER2", "FILTERLIST", "OLDMSG", "OLDMSG1", "OLDMSG2", "SAVEEML", "SAVEEML1",
                 "SAVEEML2", "RESETMSG", "RESETMSG1", "RESETMSG2", "TARGET", "TARGET1", "TARGET2", "ODBC", "ODBC1",
                 "ODBC2", "TABLE", "TABLE1", "TABLE2", "SETTINGS", "SETTINGS1", "SETTINGS2", "RELATION",
                 "RELATION1", "RELATION2", "TABLE3", "FIELDS", "LISTFIELDS"}
         + numbered("FIELDS", 1, 4),
     {"closeeditcon", "copyeditcon", "exporteditcon", "deleteeditcon", "reporteditcon", "editconname",
      "editconsilent", "editconaccount", "editconimapsource", "editconoldmsg", "editconsaveeml", "editconresetmsg",
      "editconodbc", "editcontable", "editconrunwiz", "editconresettable"}},
    {"odbc target", PageTemplates::kOdbcTarget,
     {"TITLE", "IMGPATH", "EXCEL", "ACCESS", "ODBC", "AVODBC", "LISTODBC", "LISTODBC1"}, {"excel", "access", "odbc"}},
    {"message log", PageTemplates::kMessageLog,
     QStringList{"NOR", "EML", "CONNECT", "RESETMSG1", "RESETMSG2", "FILLEML"} + numbered("SHOW", 1, 4)
         + numbered("FILTER", 1, 8) + numbered("EML", 1, 6),
     {"emlresetmsg", "emlfilter", "emllasthour", "emltoday", "emllast7", "emllast31", "emlthismonth", "emlreset",
      "emlreload"}},
    {"sample loading", PageTemplates::kSampleLoading, numbered("LOADSAMPLE", 1, 3), {}},
    {"sample", PageTemplates::kSample, {"FROM1", "FROM2", "TO1", "TO2", "SUBJECT1", "SUBJECT2", "BODY"}, {}},
    {"sample not found", PageTemplates::kSampleNotFound,
     QStringList{"FILTER1", "FILTERLIST"} + numbered("NOTFOUND", 1, 4), {"reloadsample"}},
    {"excel hint", PageTemplates::kExcelHint,
     {"EXCEL1", "IMGPATH", "IMGEXCEL", "EXCEL2", "EXCEL3", "EXCEL32", "EXCEL4"}, {}},
};

// Exists only to carry a TemplateRow into each test run.
class PageTemplate : public ::testing::TestWithParam<TemplateRow>
{
};

TEST_P(PageTemplate, HoldsItsPlaceholdersAndLinksAndFillsCompletely)
{
    const TemplateRow& row = GetParam();
    const QString page = LoadTextTemplate(row.id);
    // Asserted, because a missing template loads as an empty page and the later checks would only
    // add noise.
    ASSERT_TRUE(page.startsWith("<!DOCTYPE html>")) << qPrintable(page.left(40));
    EXPECT_TRUE(page.endsWith("</html>"));
    EXPECT_TRUE(page.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(page.contains("<link rel=\"stylesheet\" href=\"pages.css\">"));

    const QStringList found = PlaceholdersOf(page);
    // Compared as sets, so the order of names and their repeats in the page do not matter.
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()), QSet<QString>(row.placeholders.begin(), row.placeholders.end()));

    QStringList commands;
    // Captures an href's target without quotes. Targets that contain "#", such as a placeholder
    // written as a link target, are skipped entirely.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)\""));
    for (const QRegularExpressionMatch& match : href.globalMatch(page)) {
        const QUrl url(match.captured(1));
        // Only links to the command host count. The path without its leading "/" is the command,
        // so a path of "/openlog" gives "openlog".
        if (url.host() == kCommandHost)
            commands << url.path().mid(1);
    }
    commands.removeDuplicates();  // a picture and its text may share the link
    // Order matters here: the template must list its commands in the row's order.
    EXPECT_EQ(commands, row.commands);
    // The dialogs' own commands ("excel", "reloadsample", ...) are not the window's.
    if (row.id != PageTemplates::kOdbcTarget && row.id != PageTemplates::kSampleNotFound) {
        for (const QString& command : commands)
            EXPECT_EQ(CommandLink::parse(QUrl(CommandAddress(command))).kind, CommandLink::Kind::Command)
                << qPrintable(command);
    }

    // Every name gets a distinct value in lower case. Lower case can never form a placeholder
    // name, so any name left after filling is one the fill missed.
    PageValues values;
    for (const QString& name : found)
        values.insert(name, QStringLiteral("value of ") + name.toLower());
    const QString filled = FillPlaceholders(page, values);
    EXPECT_TRUE(PlaceholdersOf(filled).isEmpty()) << qPrintable(PlaceholdersOf(filled).join(' '));
}

// Runs the test once for each template row.
INSTANTIATE_TEST_SUITE_P(Templates, PageTemplate, ::testing::ValuesIn(kTemplates), ParamNameOfField());

}  // namespace
