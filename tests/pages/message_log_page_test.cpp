// The message-log page from journal rows and the test language file ("#N").
#include "base/LanguageTexts.h"
#include "pages/MessageLogPage.h"
#include "pages/PagePlaceholders.h"
#include "support/ParamName.h"
#include "support/LoadedTestLanguage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every row gets this receive time. Its text form appears on the page as 09.03.2026 08:05:07.
const QDateTime kMorning(QDate(2026, 3, 9), QTime(8, 5, 7));

// A row whose muid and msgid are both "R" is shown as a reset row. With records 0 it is shown as
// failed.
EmlLogRow row(int id, int records, const QString& muid = "u1", const QString& msgid = "m1@x")
{
    EmlLogRow row;
    row.id = id;
    row.records = records;
    row.received = kMorning;
    row.receivedText = "2026-03-09 08:05:07";
    row.from = "anna@example.org";
    row.to = "orders@example.org";
    row.subject = "Order 17";
    row.file = "HOST/2026-03-09/A.eml";
    row.muid = muid;
    row.msgid = msgid;
    return row;
}

// Makes count identical rows, which the count-cap test uses.
std::vector<EmlLogRow> rows(int count)
{
    return std::vector<EmlLogRow>(size_t(count), row(1, 1));
}

// The test language renders text N as "#N". The filter covers 9 March and names no connection.
class MessageLogPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_language.loaded());
    }

    LoadedTestLanguage m_language;
    MessageLogFilter m_filter = MessageLogFilter::day(QDate(2026, 3, 9));
};

// The last argument picks the date format: false gives 09.03.2026, and true, in the next test,
// gives 03/09/2026. With one row the title uses text 1339 and #280. With 0 or 1000 rows it uses
// text 279.
TEST_F(MessageLogPage, EveryPlaceholderIsFilled)
{
    const QString page = BuildMessageLogPage(m_filter, {}, {row(3, 1)}, false);
    EXPECT_TRUE(PlaceholdersOf(page).isEmpty()) << qPrintable(PlaceholdersOf(page).join(' '));
    EXPECT_TRUE(page.contains("<p class=\"title\">1 #1339 #280</p>")) << qPrintable(page);
    EXPECT_TRUE(page.contains("<p>#281 <span class=\"green\">09.03.2026 00:00:00</span> #282 "
                              "<span class=\"green\">09.03.2026 23:59:59</span></p>"));
    EXPECT_TRUE(page.contains("emlreset\">#285</a>&nbsp; <a class=\"but\" href=\"http://tavrolin.invalid/emlreload\">#283"));
}

TEST_F(MessageLogPage, TheConnectionNameIsEscaped)
{
    m_filter.connectionId = 4;
    const QString page = BuildMessageLogPage(m_filter, "Returns & <refunds>", {}, true);
    EXPECT_TRUE(page.contains("<p class=\"title\">0 #279 Returns &amp; &lt;refunds&gt;</p>")) << qPrintable(page);
    EXPECT_TRUE(page.contains("03/09/2026 23:59:59"));
}

// The count is capped at 1000, so 1001 rows are shown as "1000+", both alone and in the page
// title.
TEST_F(MessageLogPage, TheCountStopsAtItsCap)
{
    EXPECT_EQ(EmlLogCount(0), "0");
    EXPECT_EQ(EmlLogCount(1000), "1000");
    EXPECT_EQ(EmlLogCount(1001), "1000+");
    EXPECT_TRUE(BuildMessageLogPage(m_filter, {}, rows(1000), false).contains("<p class=\"title\">1000 #279"));
    EXPECT_TRUE(BuildMessageLogPage(m_filter, {}, rows(1001), false).contains("<p class=\"title\">1000+ #279"));
}

// The cells are time, records, sender, recipient and subject, followed by open, source and locate
// buttons that each carry the row id.
TEST_F(MessageLogPage, ARowWithItsCopy)
{
    EXPECT_EQ(BuildEmlLogRows({row(12, 2)}, false),
              "<tr><td class=\"wrap\">09.03.2026 08:05:07</td><td>2</td><td>anna@example.org</td><td>orders@example.org</td>"
              "<td>Order 17</td><td><a class=\"but\" href=\"http://tavrolin.invalid/emlopen?12\">#292</a> &nbsp;"
              "<a class=\"but\" href=\"http://tavrolin.invalid/emlsource?12\">#293</a> &nbsp;"
              "<a class=\"but\" href=\"http://tavrolin.invalid/emllocate?12\">#294</a></td></tr>\n");
}

// With no rows, one cell spans all six columns and shows text 291.
TEST_F(MessageLogPage, NoRowsGiveTheEmptyPeriodRow)
{
    EXPECT_EQ(BuildEmlLogRows({}, false), "<tr><td colspan=\"6\">#291</td></tr>\n");
}

struct RowCase
{
    const char* name;
    EmlLogRow row;
    const char* start;  // the row's opening
    const char* part;   // a part the row holds
};

class MessageLogRows : public MessageLogPage, public ::testing::WithParamInterface<RowCase>
{
};

TEST_P(MessageLogRows, ShowTheirClassAndValuesAsText)
{
    const QString html = BuildEmlLogRows({GetParam().row}, false);
    EXPECT_TRUE(html.startsWith(GetParam().start)) << qPrintable(html);
    EXPECT_TRUE(html.contains(GetParam().part)) << qPrintable(html);
    EXPECT_FALSE(html.contains("<script")) << qPrintable(html);
}

// Changes a copy of the row, so the base row stays as it is.
EmlLogRow with(EmlLogRow row, const std::function<void(EmlLogRow&)>& change)
{
    change(row);
    return row;
}

// muid and msgid must both be "R" to mark a reset, and the reset class wins over the error class
// of records 0. An empty file shows text 584 instead of the buttons. When received is null, the
// escaped receivedText is shown.
const RowCase kRows[] = {
    {"imported", row(1, 1), "<tr><td class=\"wrap\">", "<td>1</td>"},
    {"failed", row(1, 0), "<tr class=\"error\">", "<td>0</td>"},
    {"reset", row(1, 1, "R", "R"), "<tr class=\"reset\">", "<td>1</td>"},
    {"reset outranks failed", row(1, 0, "R", "R"), "<tr class=\"reset\">", "<td>0</td>"},
    {"one id reset only", row(1, 0, "R", "m1@x"), "<tr class=\"error\">", "<td>0</td>"},
    {"subject with a script", with(row(1, 1), [](EmlLogRow& r) { r.subject = "<script>alert(1)</script>"; }),
     "<tr>", "<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"},
    {"sender and recipient with markup", with(row(1, 1), [](EmlLogRow& r) {
         r.from = "\"A&B\" <a@x>";
         r.to = "<script>";
     }),
     "<tr>", "<td>\"A&amp;B\" &lt;a@x&gt;</td><td>&lt;script&gt;</td>"},
    {"no copy", with(row(1, 1), [](EmlLogRow& r) { r.file.clear(); }), "<tr>", "<td>#584</td></tr>"},
    {"time that is no date", with(row(1, 1), [](EmlLogRow& r) {
         r.received = {};
         r.receivedText = "<b>noon</b>";
     }),
     "<tr><td class=\"wrap\">&lt;b&gt;noon&lt;/b&gt;</td>", "<td>1</td>"},
    {"nulls", with(row(1, 1), [](EmlLogRow& r) { r.from = r.to = r.subject = r.file = QString(); }), "<tr>",
     "<td></td><td></td><td></td><td>#584</td>"},
};

INSTANTIATE_TEST_SUITE_P(Rows, MessageLogRows, ::testing::ValuesIn(kRows), ParamNameOfField());

}  // namespace
