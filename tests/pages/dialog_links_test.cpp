// The links of the dialogs' own pages: each table takes its own names in the exact form of the page
// commands and nothing else.
#include "pages/CommandLink.h"
#include "pages/DialogLinks.h"
#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace {

struct DialogLinkRow
{
    const char* name;
    const char* address;
    const char* target;       // what the target dialog's table reads
    const char* fieldEditor;  // what the field editor's table reads
};

class DialogLinksTable : public ::testing::TestWithParam<DialogLinkRow>
{
};

TEST_P(DialogLinksTable, TakeTheirOwnNamesOnly)
{
    const DialogLinkRow& row = GetParam();
    const QUrl url(QString::fromUtf8(row.address));
    EXPECT_EQ(DialogLinks::targetDialog().parse(url), QString::fromUtf8(row.target));
    EXPECT_EQ(DialogLinks::fieldEditor().parse(url), QString::fromUtf8(row.fieldEditor));
}

// A table of the page commands' names reads every address as the page commands' own parse does.
TEST_P(DialogLinksTable, ReadAddressesAsThePageCommandsDo)
{
    const QUrl url(QString::fromUtf8(GetParam().address));
    const CommandLink link = CommandLink::parse(url);
    EXPECT_EQ(DialogLinks(CommandNames()).parse(url), link.kind == CommandLink::Kind::Command ? link.command : QString());
}

const DialogLinkRow kRows[] = {
    {"excel", "http://tavrolin.invalid/excel", "excel", ""},
    {"access", "http://tavrolin.invalid/access", "access", ""},
    {"odbc", "http://tavrolin.invalid/odbc", "odbc", ""},
    {"reloadsample", "http://tavrolin.invalid/reloadsample", "", "reloadsample"},
    {"a query is not looked at", "http://tavrolin.invalid/odbc?3", "odbc", ""},
    {"host in upper case", "http://TAVROLIN.INVALID/access", "access", ""},
    {"encoded letters", "http://tavrolin.invalid/%65xcel", "excel", ""},
    {"name case counts", "http://tavrolin.invalid/Excel", "", ""},
    {"name prefix only", "http://tavrolin.invalid/excelx", "", ""},
    {"trailing slash", "http://tavrolin.invalid/excel/", "", ""},
    {"deeper path", "http://tavrolin.invalid/x/excel", "", ""},
    {"https", "https://tavrolin.invalid/excel", "", ""},
    {"port", "http://tavrolin.invalid:80/excel", "", ""},
    {"user", "http://me@tavrolin.invalid/excel", "", ""},
    {"fragment", "http://tavrolin.invalid/reloadsample#x", "", ""},
    {"page command", "http://tavrolin.invalid/checkupdate", "", ""},
    {"page command with id", "http://tavrolin.invalid/editconnect?4", "", ""},
    {"name in another host's query", "http://evil.example/?http://tavrolin.invalid/excel", "", ""},
    {"web address", "https://www.tavrolin.example/excel", "", ""},
    {"mail address", "mailto:support@tavrolin.example", "", ""},
    {"file address", "file:///tmp/excel", "", ""},
    {"blank page", "tavrolin://pages/tavrolinload.html", "", ""},
    {"empty address", "", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Addresses, DialogLinksTable, ::testing::ValuesIn(kRows), ParamNameOfField());

}  // namespace
