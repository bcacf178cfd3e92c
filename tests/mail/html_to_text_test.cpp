/*
 * Tests HtmlToText::toText. A table of small inputs fixes the layout rules: block breaks,
 * tab-separated cells, list markers, pre, entities, and dropped head, script, style and comments.
 * Further tests cover wrapping at the default and at a set width, and very deep nesting that is
 * cut with one log line. Large ordinary mail must convert with no log line, and hostile markup is
 * converted in a child process under an address-space limit.
 */
#include "mail/HtmlToText.h"
#include "support/CapturedLog.h"
#include "support/ParamName.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

struct Case
{
    const char* name;
    const char* html;
    const char* text;
};

const Case kCases[] = {
    {"paragraphs", "<p>One</p><p>Two</p>", "One\n\nTwo"},
    {"headings", "<h1>Title</h1>Text after", "Title\n\nText after"},
    {"divs end lines", "<div>one</div><div>two</div>three", "one\ntwo\nthree"},
    {"br breaks lines, twice gives an empty line", "a<br>b<br/><br>c", "a\nb\n\nc"},
    {"blanks collapse", "  some \n\t spaced\r\n   words  ", "some spaced words"},
    {"inline elements join", "<b>bold</b><i>it</i> <a href='x'>link</a>", "boldit link"},
    {"named and numeric entities", "&lt;tag&gt; &amp; &quot;q&quot; &uuml; &#8364; &#x41; &euro;",
     "<tag> & \"q\" ü € A €"},
    {"no-break space is a blank that does not collapse", "a&nbsp;&nbsp;b", "a  b"},
    {"head, title, script and style are dropped",
     "<html><head><title>T</title><style>p{color:red}</style></head>"
     "<body><script>var x = '<p>no</p>';</script><p>visible</p><style>.a{}</style></body></html>",
     "visible"},
    {"comments are dropped", "a<!-- hidden -->b", "ab"},
    {"a comment ends at its first end, also with a quote in a tag inside",
     "<!--[if mso]><v:rect style=\"w:1\"><![endif]-->a<!-- <b title=\"x --> b <!--->c<!-->d", "a b cd"},
    {"table rows are lines, cells are tab-separated",
     "<table><tr><th>Name</th><th>Qty</th></tr><tr><td> Apple </td><td>3</td></tr>"
     "<tr><td>Pear</td><td>12</td></tr></table>after",
     "Name\tQty\nApple\t3\nPear\t12\nafter"},
    {"nested table keeps its own cells",
     "<table><tr><td>a<table><tr><td>x</td><td>y</td></tr></table></td><td>b</td></tr></table>",
     "a\nx\ty\n\tb"},
    {"lists", "<ul><li>x</li><li> y</li></ul><ol><li>first</li><li>second</li></ol>",
     "- x\n- y\n1. first\n2. second"},
    {"pre keeps its blanks and lines", "<p>a</p><pre>  x  y\n    z</pre><p>b</p>", "a\n\n  x  y\n    z\n\nb"},
    {"unclosed tags; a block closes the open paragraph", "<p>open <b>bold <div>block", "open bold\n\nblock"},
    {"plain text passes", "just text", "just text"},
    {"a '>' inside a quoted attribute does not end the tag", "<a title=\"x > y\" href='a>b'>link</a> <img alt=\">\">after",
     "link after"},
    {"tags inside scripts and styles do not end them early",
     "<style>p > a { content: \"</div>\" }</style><script>if (a<b) x = '<p title=\"'; y = \"</b>\";</script>after",
     "after"},
    {"empty", "", ""},
};

class HtmlToTextCase : public ::testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(HtmlToTextCase, Renders)
{
    const Case& c = GetParam();
    // Compared as std::string so a failure prints both texts readably.
    EXPECT_EQ(HtmlToText().toText(QString::fromUtf8(c.html)).toStdString(), std::string(c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, HtmlToTextCase, ::testing::ValuesIn(kCases), ParamNameOfField());

TEST(HtmlToText, KeepsLinesUpToTheWidthAndWrapsLongerOnesAtBlanks)
{
    QString words;
    for (int i = 0; i < 700; ++i)
        words += QStringLiteral("word%1 ").arg(i % 10);  // 5 letters and a blank: 4200 in all
    words = words.trimmed();
    // The whole text has to exceed the default width of 4096 so that the second conversion must
    // wrap.
    ASSERT_GT(words.size(), 4096);

    const QString kept = HtmlToText().toText(QStringLiteral("<p>") + words.left(4000) + QStringLiteral("</p>"));
    // 4000 characters stay on one line, since nothing under the width is broken.
    EXPECT_EQ(kept, words.left(4000).trimmed());

    const QStringList lines = HtmlToText().toText(words).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_LE(lines[0].size(), 4096);
    // The first line ends at the last blank before 4096. Each word takes 6 characters with its
    // blank, so the cut lands above 4080.
    EXPECT_GT(lines[0].size(), 4080);
    // Joining the two lines with a blank gives back the input, so the wrap replaced one blank and
    // lost nothing.
    EXPECT_EQ(lines.join(QLatin1Char(' ')), words);

    HtmlToText narrow;
    narrow.setLineWidth(10);
    EXPECT_EQ(narrow.toText(QStringLiteral("aaa bbb ccc ddd averyveryverylongword e")),
              QStringLiteral("aaa bbb\nccc ddd\naveryveryverylongword\ne"));
}

TEST(HtmlToText, RendersDeeplyNestedElementsAndSaysWhenItCutTheNesting)
{
    CapturedLog log;
    // 10,000 nested divs around one word: the word still comes out, and the paragraph after the
    // nesting keeps its place.
    const QString html = QStringLiteral("<div>").repeated(10000) + QStringLiteral("deep") +
                         QStringLiteral("</div>").repeated(10000) + QStringLiteral("<p>after</p>");
    EXPECT_EQ(HtmlToText().toText(html), QStringLiteral("deep\n\nafter"));
    // Exactly one log line about the cut, however many levels lie past the limit.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains("nests deeper")) << log.lines[0].toStdString();
}

// What newsletters and shop mail look like: unclosed paragraphs, list items and cells, nested tables,
// formatting without end tags, far more than 30,000 tags in a few hundred kilobytes.
TEST(HtmlToText, OrdinaryMailOfAnySizeConvertsCompletely)
{
    CapturedLog log;
    QString html = QStringLiteral("<html><body><table><tr><td><table>");
    for (int i = 0; i < 2500; ++i)
        html += QStringLiteral("<tr><td><font size=2><b>Item %1</b><td><span>x</span><p>one<p>two<br><ul><li>a<li>b</ul>")
                    .arg(i);
    html += QStringLiteral("</table></table><p>Order number: 4711</p></body></html>");
    ASSERT_GT(html.size(), 200000);
    const QStringList lines = HtmlToText().toText(html).split(QLatin1Char('\n'));
    // No log line means this input never reached the nesting limit.
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Order number: 4711"));
    // Every row's second list item survives, and a row's first two cells are joined by a tab.
    EXPECT_EQ(lines.count(QStringLiteral("- b")), 2500);
    EXPECT_TRUE(lines.contains(QStringLiteral("Item 2499\tx")));
}

// Converts under an address-space limit of 512 MB above what the process holds already, and exits
// with 0 when the text came out whole.
[[noreturn]] static void convertWithBoundedMemory(const QString& html, int expectedX)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    qlonglong pages = 0;
    if (statm.open(QIODevice::ReadOnly))
        pages = statm.readLine().split(' ').value(0).toLongLong();
    // Takes pages as 4096 bytes and adds 512 MB. For example, 50,000 pages give 204,800,000 bytes,
    // plus 536,870,912 makes a limit of 741,670,912.
    const rlim_t limit = rlim_t(pages) * 4096 + 512ull * 1024 * 1024;
    const rlimit bound{limit, limit};
    // With RLIMIT_AS set, an allocation past the limit fails in the child, which then dies instead
    // of exiting with 0.
    setrlimit(RLIMIT_AS, &bound);
    const QString text = HtmlToText().toText(html);
    // _Exit ends the child at once without destructors or atexit handlers, so only the exit code
    // reaches the parent; 1 means x's went missing.
    std::_Exit(text.count(QLatin1Char('x')) == expectedX ? 0 : 1);
}

// Reopened inline elements that differ only in their attributes once made the parser build a tree
// that grows with the square of the input: 60 kB of such markup needed gigabytes. The conversion runs
// in the death test's child process, so a regression ends that process instead of the machine.
TEST(HtmlToTextDeathTest, HostileMarkupStaysWithinBoundedMemory)
{
    // With this style the death test runs the test binary again for the child instead of forking
    // the running process as it is.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QString html;
    for (int i = 0; i < 4000; ++i)
        html += QStringLiteral("<p><b id=%1>x").arg(i);
    // The empty pattern accepts any error output, so only the exit code decides.
    EXPECT_EXIT(convertWithBoundedMemory(html, 4000), ::testing::ExitedWithCode(0), "");
}
