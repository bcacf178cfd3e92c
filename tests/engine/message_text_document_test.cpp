/*
 * Tests how a mail message becomes a plain-text document: a block of labelled header lines, then
 * the body between start and end markers, with HTML turned into text and blanks and line feeds
 * tidied. Fixture messages are compared with checked-in expected documents, which one environment
 * variable makes the test rewrite instead. The linear HTML-preparation and tidying scans are
 * checked against the reference namespace's whole-text replacement passes on chosen cases and on
 * thousands of random texts. Date formatting is compared with the C library's mktime and localtime
 * under pinned time zones around daylight-saving changes.
 */
#include "app/AppSettings.h"
#include "engine/MessageTextDocument.h"
#include "mail/GMimeInit.h"
#include "mail/MailMessage.h"
#include "support/ParamName.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

namespace {

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened gives an empty array, which the expected-document check then
    // reports as empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString dataPath(const QString& name)
{
    // The test-data macro must expand to a string literal, since it sits inside QStringLiteral.
    return QStringLiteral(TAVROLIN_TEST_DATA) + QStringLiteral("/textdoc/") + name;
}

// The date lines show wall-clock values of the local zone: pinned for a test, restored after it.
class ScopedTimeZone
{
public:
    // Saves any earlier TZ, then sets the new one; tzset makes the C library read TZ again,
    // without which localtime could keep using the old zone.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = QByteArray(old);
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        // A null saved value means TZ was unset before, so it is removed again instead of being
        // set to empty text.
        if (m_old.isNull())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.constData(), 1);
        ::tzset();
    }
    // Copying is removed because each copy would restore the zone again on destruction.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    // Stays null when TZ was unset, which is why the destructor tests isNull and not isEmpty.
    QByteArray m_old;
};

// The whole-text passes as they were before the linear scans, each replacement and tag removal over the
// whole text again: the reference the scans must equal.
namespace reference {

using Replacement = std::pair<const char*, const char*>;

void replaceEach(QString& text, std::initializer_list<Replacement> replacements)
{
    // Each pair is one full pass over the text, in order, so later pairs see what earlier ones
    // made.
    for (const auto& [from, to] : replacements)
        text.replace(QLatin1String(from), QLatin1String(to));
}

// From the first start to the first end after it, then again from the beginning, until no start is
// followed by an end.
QString removeTagOccurrences(QString text, const QString& start, const QString& end)
{
    for (;;) {
        const qsizetype open = text.indexOf(start);
        // The end is searched only after the start text, so a '>' inside the start itself never
        // counts.
        const qsizetype close = open < 0 ? -1 : text.indexOf(end, open + start.size());
        if (close < 0)
            return text;
        // Removes from the start through the end text. Searching again from the beginning also
        // takes a start formed by the join: "<t<td>d>x" becomes "<td>x", then "x".
        text.remove(open, close + end.size() - open);
    }
}

QString prepareHtml(QString html)
{
    // CR LF becomes LF before LF becomes a blank, so a CR LF yields one blank and no stray CR.
    replaceEach(html, {{"\r\n", "\n"}, {"\n", " "}, {"\t", " "}});
    // Only these case forms are lowered, so mixed forms such as <tR> are never stripped later.
    replaceEach(html, {{"<P", "<p"},         {"<Tr", "<tr"},         {"<TR", "<tr"},       {"<Td", "<td"},
                       {"<TD", "<td"},       {"<Th", "<th"},         {"<TH", "<th"},       {"<Table", "<table"},
                       {"<TABLE", "<table"}, {"</P", "</p"},         {"</Tr", "</tr"},     {"</TR", "</tr"},
                       {"</Td", "</td"},     {"</TD", "</td"},       {"</Th", "</th"},     {"</TH", "</th"},
                       {"</Table", "</table"}, {"</TABLE", "</table"}});
    // Each row gets a <br> before it and each cell a leading blank; a paragraph end just before a
    // cell end is dropped, so it adds no line break inside the cell.
    replaceEach(html, {{"<tr", "<br><tr"}, {"</p></td>", "</td>"}, {"<td", " <td"}, {"<th", " <th"}});
    // Matched by prefix and removed through the next '>'; each prefix goes through the whole text
    // before the next one starts.
    for (const char* start : {"<table", "<thead", "<tbody", "<tr", "<th", "<td", "</table", "</thead", "</tbody",
                              "</tr", "</th", "</td"})
        html = removeTagOccurrences(html, QLatin1String(start), QStringLiteral(">"));
    // Paragraph ends gain their <br> before the paragraph tags are stripped, so the break
    // survives.
    replaceEach(html, {{"</p", "<br></p"}});
    html = removeTagOccurrences(html, QStringLiteral("<p"), QStringLiteral(">"));
    // As a prefix, "<p" also takes tags such as <pre>, and "</p" also takes </pre>.
    html = removeTagOccurrences(html, QStringLiteral("</p"), QStringLiteral(">"));
    return html;
}

QString tidy(QString document)
{
    // Only CR LF pairs are folded; a lone CR is kept.
    replaceEach(document, {{"\r\n", "\n"}, {"\t", " "}});
    // Exactly two passes, so very long runs are not squeezed to a single character. A run of 37843
    // blanks ends as two, and 129 line feeds end as three.
    for (int pass = 0; pass < 2; ++pass) {
        replaceEach(document, {{"     ", " "}, {"    ", " "}, {"   ", " "}, {"  ", " "}, {"  ", " "}, {" \n", "\n"},
                               {"\n ", "\n"}, {"\n\n\n\n\n", "\n\n"}, {"\n\n\n\n", "\n\n"}, {"\n\n\n", "\n\n"},
                               {"\n\n\n", "\n\n"}});
    }
    // Trimming also drops line feeds and lone CRs left at either end.
    return document.trimmed();
}

}  // namespace reference

class TextDocument : public ::testing::Test
{
protected:
    // The mail library is set up once for the suite, before any message is parsed.
    static void SetUpTestSuite() { InitMailLibrary(); }

    void SetUp() override
    {
        appSettings().reset();
        // Each test starts from default settings plus a fixed EML folder, and TearDown resets them
        // again.
        appSettings().change([&](SettingsValues& v) { v.m_strEmlFolder = QStringLiteral("/home/user/.local/share/Dravik Tavrolin/eml/"); });
    }
    void TearDown() override { appSettings().reset(); }

    // As a member, the zone is set before SetUp and restored after TearDown, around every test.
    ScopedTimeZone m_zone{"Europe/Berlin"};
};

struct DocumentCase
{
    const char* fixture;  // <fixture>.eml in, <fixture>.txt expected
    // The relative path handed over with the message; empty for most fixtures.
    const char* emlPath;
    // Switches the settings to US date order for that fixture.
    bool usDates;
};

// Each fixture message against its expected document (UTF-8, checked in beside it).
TEST_F(TextDocument, FixtureMessagesGiveTheirExpectedDocuments)
{
    const DocumentCase cases[] = {
        {"text_only", "HOST1/2026-03-10/1A2B3C4D1DCB0A1.eml", false},
        {"html_only", "", false},
        {"html_tables", "HOST1/2026-01-05/5E6F1DC7E2F.eml", false},
        {"alternative_empty_html", "", false},
        {"alternative_zero_html", "", false},
        {"no_date", "", false},
        {"address_no_at", "", true},
        {"umlauts", "HOST1/2026-03-29/ABC.eml", false},
        {"text_with_html_block", "", true},
    };
    // With the variable set, each built document is written as the new expected file and nothing
    // is compared.
    const bool update = std::getenv("TAVROLIN_UPDATE_EXPECTED") != nullptr;
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        appSettings().change([&](SettingsValues& v) { v.m_bUsDateFormat = c.usDates; });
        const QString name = QString::fromLatin1(c.fixture);
        const Result<MailMessage> message = MailMessage::fromBytes(readFile(dataPath(name + ".eml")));
        // The parse error is printed when a fixture cannot be read as a message.
        ASSERT_TRUE(message.ok()) << message.error().toStdString();
        const QString document = BuildMessageText(appSettings(), &message.value(), QString::fromLatin1(c.emlPath));
        if (update) {
            QFile out(dataPath(name + ".txt"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(document.toUtf8());
            continue;
        }
        const QString expected = QString::fromUtf8(readFile(dataPath(name + ".txt")));
        // Catches a missing or unreadable expected file, which readFile gives back as empty.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(document.toStdString(), expected.toStdString());
        // Every document must be free of CRs and of leading or trailing white space.
        EXPECT_FALSE(document.contains(QLatin1Char('\r')));
        EXPECT_EQ(document, document.trimmed());
    }
}

TEST_F(TextDocument, MissingMessageGivesEmptyText)
{
    // A null message gives empty text, not a header block with empty values.
    EXPECT_TRUE(BuildMessageText(appSettings(), nullptr, QStringLiteral("X/y.eml")).isEmpty());
}

TEST_F(TextDocument, MessageWithoutHeadersHasEveryLineWithEmptyValues)
{
    // The leading blank line ends the header section at once, so the message has no headers at
    // all.
    const Result<MailMessage> message = MailMessage::fromBytes("\r\nJust a body.\r\n");
    ASSERT_TRUE(message.ok());
    const QString document = BuildMessageText(appSettings(), &message.value(), QString());
    // Each header line is present with an empty value, a body without HTML is labelled TEXT, and
    // its CR LFs become LFs.
    const QString expected = QStringLiteral(
        "Header-From-Line:\nHeader-From-Name:\nHeader-From-Address:\nHeader-From-Domain:\nHeader-To-Line:\n"
        "Header-CC-Line:\nHeader-Reply-To:\nHeader-Date:\nHeader-Date-Date:\nHeader-Date-Time:\n"
        "UTC-Header-Date:\nUTC-Header-Date-Date:\nUTC-Header-Date-Time:\nHeader-Subject:\n"
        "Header-Message-ID:\nHeader-X-Mailer:\nBody-Source-Format: TEXT\nEML-Folder-Path:\nEML-Save-Path:\n\n"
        "FULL-MESSAGE-START\n\nJust a body.\n\nFULL-MESSAGE-END");
    EXPECT_EQ(document.toStdString(), expected.toStdString());
}

TEST(TextDocumentPasses, RemoveTagOccurrences)
{
    struct Case
    {
        const char* text;
        const char* start;
        const char* expected;
    };
    const Case cases[] = {
        // Every occurrence of the first element text goes, then the next distinct one.
        {"<td a>x<td b>y<td a>z", "<td", "xyz"},
        // Prefix match: "<tr" also takes "<track ...>".
        {"a<track src=1>b<tr>c", "<tr", "abc"},
        // Case-sensitive.
        {"<TD>x<td>y", "<td", "<TD>xy"},
        // No end text after the start: nothing more is removed.
        {"<td>x<td", "<td", "x<td"},
        {"no tags", "<td", "no tags"},
        // A start that forms where a removed element was joined goes too.
        {"<t<td>d>x", "<td", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RemoveTagOccurrences(QString::fromUtf8(c.text), QString::fromUtf8(c.start), QStringLiteral(">"))
                      .toStdString(),
                  c.expected);
    }
}

TEST(TextDocumentPasses, HtmlPreparationTakesOutTableAndParagraphTags)
{
    struct Case
    {
        const char* name;
        const char* html;
        const char* prepared;
    };
    // In "<tr>x<track src=1>y<thead>z", both "<tr" and "<track" get a <br> before them and
    // "<thead" gets a blank from the "<th" step; all three are then removed through their '>'.
    const Case cases[] = {
        {"rows start on a new line, cells after a blank", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>",
         "<br> a b<br> c"},
        {"paragraphs end with a line break", "<P class=x>one</P><p>two</p>", "one<br>two<br>"},
        {"a paragraph's end in a cell goes with it", "<td><p>x</p></td>", " x"},
        {"line ends and tabs become blanks", "a\r\nb\tc\nd", "a b c d"},
        // The tags are found by their beginnings: "<tr" also takes "<track>", "<p" also "<pre>".
        {"longer tags of the same beginning", "<tr>x<track src=1>y<thead>z", "<br>x<br>y z"},
        {"a pre block", "<pre>code</pre>", "code<br>"},
        {"a tag without its end stays", "a<td b", "a <td b"},
        {"a tag that forms where one was taken out goes too", "<t<table>d>x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageTextDocument::prepareHtml(QString::fromUtf8(c.html)).toStdString(), c.prepared);
    }
}

TEST(TextDocumentPasses, HtmlPreparationAndTidying)
{
    // Rows start on a new line, cells are separated by a blank, paragraphs end with a line break;
    // only the listed letter-case forms of the tags are taken.
    EXPECT_EQ(MessageTextDocument::prepareHtml(QStringLiteral("<TABLE><TR><TD><P>a</P></TD><Td>b</Td></TR>"
                                                              "<tR><tD>c</tD></tR></TABLE>"))
                  .toStdString(),
              "<br> a b<tR><tD>c</tD></tR>");
    // Inside one paragraph, CR LF and the tab become blanks, the </p> becomes a <br>, and both
    // tags go.
    EXPECT_EQ(MessageTextDocument::prepareHtml(QStringLiteral("<p>x\r\ny\tz</p>")).toStdString(), "x y z<br>");

    // The blank and line-feed passes run exactly twice.
    struct Case
    {
        const char* name;
        const char* in;
        const char* out;
    };
    // For "a \r \n b", the blank before the lone CR has no LF after it and stays, then " \n" and
    // "\n " lose their blanks, giving "a \r\nb". For "a\r\r\n\r\nb", the CR LF formed by the first
    // fold is not folded again, because that step runs only once.
    const Case cases[] = {
        {"CR LF and tab", " a\r\n\tb ", "a\nb"},
        {"blanks and a tab", "a     \t   b", "a b"},
        {"blank line feed pairs", "a \n \n \n \n \n \n \n \nb", "a\n\nb"},
        {"lone CRs stay", "x\r\ry", "x\r\ry"},
        {"blanks between line feeds join them", "a \n \n \n b", "a\n\nb"},
        {"tabs around CR LFs", "a\t\r\n\t \r\n \tb", "a\n\nb"},
        {"a lone CR keeps the blank before it", "a \r \n b", "a \r\nb"},
        {"CR before CR LF", "a\r\r\n\r\nb", "a\r\n\nb"},
        {"blank runs squeezed before the line break", "x\n     \n\n \n\n\ny", "x\n\ny"},
        {"eleven blanks on each side", "a           \n           b", "a\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reference::tidy(QString::fromUtf8(c.in)).toStdString(), c.out);
        EXPECT_EQ(MessageTextDocument::tidy(QString::fromUtf8(c.in)).toStdString(), c.out);
    }
    // Builds "a" and "b" with n line feeds between them.
    const auto lineFeeds = [](int n) { return QStringLiteral("a") + QString(n, QLatin1Char('\n')) + QStringLiteral("b"); };
    // 128 line feeds: the first pass goes 128, 53, 27, 18, 12 and the second 12, 6, 4, 3, 2. One
    // more feed leaves three at the end.
    EXPECT_EQ(MessageTextDocument::tidy(lineFeeds(128)).toStdString(), "a\n\nb");
    EXPECT_EQ(MessageTextDocument::tidy(lineFeeds(129)).toStdString(), "a\n\n\nb");
    // 37843 blanks: the first pass goes 7571, 1895, 633, 317, 159 and the second 35, 11, 5, 3, 2,
    // so two blanks remain.
    const QString blanks = QStringLiteral("a") + QString(37843, QLatin1Char(' ')) + QStringLiteral("b");
    EXPECT_EQ(MessageTextDocument::tidy(blanks).toStdString(), "a  b");
}

// Random texts of pieces that make the passes meet each other: the scans give what the whole-text
// passes gave.
struct EquivalenceRow
{
    const char* name;
    std::vector<const char*> pieces;
};

// Runs long enough that two bounded passes cannot squeeze them to one character.
constexpr const char* kBlanks40 = "                                        ";
constexpr const char* kLineFeeds20 = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";

class TextDocumentEquivalence : public ::testing::TestWithParam<EquivalenceRow>
{
};

TEST_P(TextDocumentEquivalence, ScansEqualTheWholeTextPasses)
{
    const std::vector<const char*>& pieces = GetParam().pieces;
    std::mt19937 random(20261213);  // fixed: a failure repeats
    // Pieces must not be empty, since the upper bound is the size minus one.
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    // From 0 to 60 pieces each round, so the empty text is tried too.
    std::uniform_int_distribution<int> length(0, 60);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int n = length(random); n > 0; --n)
            text += QString::fromUtf8(pieces[piece(random)]);
        SCOPED_TRACE(text.toStdString());
        // ASSERT stops the row at its first mismatch, so one random text is reported per row.
        ASSERT_EQ(MessageTextDocument::tidy(text).toStdString(), reference::tidy(text).toStdString());
        ASSERT_EQ(MessageTextDocument::prepareHtml(text).toStdString(), reference::prepareHtml(text).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    TextDocumentPasses, TextDocumentEquivalence,
    ::testing::Values(
        EquivalenceRow{"white space", {" ", " ", "  ", "\t", "\n", "\n", "\r", "\r\n", "\n\n\n", "     ", "a", "\u00a0"}},
        EquivalenceRow{"long runs", {"          ", kBlanks40, "\n\n\n\n\n\n\n", kLineFeeds20, " \n", "\n ", "\t\t\t",
                                     "\r\n\r\n", "x"}},
        EquivalenceRow{"table tags in any case",
                       {"<", "</", ">", "p", "P", "t", "T", "r", "R", "d", "D", "h", "H", "able", "ABLE", "ead", "body",
                        "<tr", "<TD", "<Th", "</p>", "</td>", "<br>", " ", "\n", "x"}},
        EquivalenceRow{"whole tags", {"<table border=1>", "<TR>", "<Td>", "</TD>", "<P>", "</P>", "</p></td>", "<thead>",
                                      "</tbody>", "<Track>", "<TABLEx>", "text", " ", "\r\n", "\t", ">", "<"}}),
    ParamNameOfField());

TEST(TextDocumentPasses, PlainBodiesKeepOnlyLoneCarriageReturns)
{
    struct Case
    {
        const char* name;
        const char* body;
        const char* text;
    };
    // In "a\r\r\nb" the CR LF becomes LF and the CR before it stays, leaving "a\r\nb".
    const Case cases[] = {
        {"no CR", "a\nb", "a\nb"},
        {"CR LF lines", "a\r\nb\r\n", "a\nb\n"},
        {"lone CRs stay", "a\rb\r", "a\rb\r"},
        {"CR before CR LF", "a\r\r\nb", "a\r\nb"},
        {"CR LF pairs in a row", "\r\n\r\n\r\nx", "\n\n\nx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<MailMessage> message =
            MailMessage::fromBytes(QByteArray("Content-Type: text/plain; charset=utf-8\n\n") + c.body);
        ASSERT_TRUE(message.ok());
        const MessageTextDocument::Body body = MessageTextDocument::bodyOf(message.value());
        EXPECT_EQ(body.text.toStdString(), c.text);
        // A text/plain body is never marked as coming from HTML.
        EXPECT_FALSE(body.fromHtml);
    }
}

TEST(TextDocumentPasses, HtmlDetection)
{
    // An opening html tag, with attributes and in any case, must come before a closing one.
    EXPECT_TRUE(MessageTextDocument::looksLikeHtml(QStringLiteral("x <HTML lang=de> y </Html> z")));
    EXPECT_FALSE(MessageTextDocument::looksLikeHtml(QStringLiteral("</html> then <html>")));
    EXPECT_FALSE(MessageTextDocument::looksLikeHtml(QStringLiteral("<html> without end")));
}

// The date lines as they were shown through mktime(), which reads the zone file on every call.
QString wallClockThroughMktime(const QDateTime& wallClock, const char* format)
{
    std::tm fields{};
    fields.tm_year = wallClock.date().year() - 1900;
    fields.tm_mon = wallClock.date().month() - 1;
    fields.tm_mday = wallClock.date().day();
    fields.tm_hour = wallClock.time().hour();
    fields.tm_min = wallClock.time().minute();
    fields.tm_sec = wallClock.time().second();
    // Minus one lets mktime decide whether summer time applies, including how a time in a gap or
    // an overlap is resolved.
    fields.tm_isdst = -1;
    // Years before 1900 skip mktime and use calendar time 0, which localtime then shows in the
    // pinned zone.
    const std::time_t calendar = wallClock.date().year() < 1900 ? 0 : std::mktime(&fields);
    std::tm local{};
    // The round trip through mktime and localtime_r moves a wall time that falls in a spring gap
    // to one that exists.
    localtime_r(&calendar, &local);
    char buffer[64];
    // strftime returns the length it wrote, or 0 when the buffer is too small, so the QString
    // reads only written text.
    return QString::fromLatin1(buffer, static_cast<qsizetype>(std::strftime(buffer, sizeof buffer, format, &local)));
}

TEST(TextDocumentPasses, WallClockFormattingEqualsTheCLibrarysAroundTransitions)
{
    struct Case
    {
        const char* name;
        const char* zone;
        QDateTime wallClock;
    };
    // Rows cover gaps, an overlap, a half-hour shift, a skipped calendar day and the ends of the
    // year range; in each one, formatWallClock must pick what mktime picks.
    const Case cases[] = {
        {"an ordinary summer time", "Europe/Berlin", QDateTime(QDate(2026, 7, 1), QTime(22, 5, 9))},
        {"in the spring gap", "Europe/Berlin", QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0))},
        {"twice in the autumn", "Europe/Berlin", QDateTime(QDate(2026, 10, 25), QTime(2, 30, 0))},
        {"just before the gap", "Europe/Berlin", QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59))},
        {"gap in New York", "America/New_York", QDateTime(QDate(2026, 3, 8), QTime(2, 0, 0))},
        {"half-hour shift", "Australia/Lord_Howe", QDateTime(QDate(2026, 10, 4), QTime(2, 15, 0))},
        {"a skipped day", "Pacific/Apia", QDateTime(QDate(2011, 12, 30), QTime(12, 0, 0))},
        {"the second before 1970", "UTC", QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59))},
        {"the year 1900", "Europe/Berlin", QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0))},
        {"a leap day far ahead", "Europe/Berlin", QDateTime(QDate(2400, 2, 29), QTime(12, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own zone, restored when the row's scope ends.
        const ScopedTimeZone zone(c.zone);
        EXPECT_EQ(MessageTextDocument::formatWallClock(c.wallClock, "%d.%m.%Y %H:%M:%S").toStdString(),
                  wallClockThroughMktime(c.wallClock, "%d.%m.%Y %H:%M:%S").toStdString());
    }
}

TEST(TextDocumentPasses, WallClockFormattingKeepsTheGivenFields)
{
    const ScopedTimeZone zone("Europe/Berlin");
    const QDateTime utc(QDate(2026, 7, 1), QTime(22, 5, 9), Qt::UTC);
    // The given fields are shown as they stand, even for a UTC value; they are not converted to
    // the pinned zone.
    EXPECT_EQ(MessageTextDocument::formatWallClock(utc, "%d.%m.%Y %H:%M:%S").toStdString(), "01.07.2026 22:05:09");
    // After toLocalTime, Berlin's two-hour summer offset moves 22:05:09 to 00:05:09 on the next
    // day, shown in US order.
    EXPECT_EQ(MessageTextDocument::formatWallClock(utc.toLocalTime(), "%m/%d/%Y %H:%M:%S").toStdString(),
              "07/02/2026 00:05:09");
    // A year before 1900 is the calendar time 0, shown as local time.
    const QDateTime old(QDate(1850, 1, 1), QTime(12, 0, 0), Qt::UTC);
    // 1850 gives calendar time 0, midnight UTC on 1 January 1970, which Berlin shows as 01:00 in
    // winter.
    EXPECT_EQ(MessageTextDocument::formatWallClock(old, "%d.%m.%Y %H:%M:%S").toStdString(), "01.01.1970 01:00:00");
    // An invalid date-time gives empty text.
    EXPECT_TRUE(MessageTextDocument::formatWallClock(QDateTime(), "%H").isEmpty());
}

} // namespace
