// Parsing of the addresses that pages hand on: one named row per kind of address.
#include "pages/CommandLink.h"
#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace {

using Kind = CommandLink::Kind;

// One parse case. The name becomes the test's name, and an empty command with no id is expected
// for every kind other than Command.
struct LinkRow
{
    const char* name;
    const char* address;
    Kind kind;
    const char* command;  // for Kind::Command
    // Empty when the address has no id or when its query is not a plain non-negative number that
    // fits in an int.
    std::optional<int> id;
};

class CommandLinkTable : public ::testing::TestWithParam<LinkRow>
{
};

TEST_P(CommandLinkTable, Parses)
{
    const LinkRow& row = GetParam();
    const CommandLink link = CommandLink::parse(QUrl(QString::fromUtf8(row.address)));
    EXPECT_EQ(link.kind, row.kind);
    EXPECT_EQ(link.command, QString::fromUtf8(row.command));
    EXPECT_EQ(link.id, row.id);
}

const LinkRow kRows[] = {
    {"first command", "http://tavrolin.invalid/checkupdate", Kind::Command, "checkupdate", {}},
    {"last settings command", "http://tavrolin.invalid/browsemessagefolder", Kind::Command, "browsemessagefolder", {}},
    {"emlresetmsg is not emlreset", "http://tavrolin.invalid/emlresetmsg", Kind::Command, "emlresetmsg", {}},
    {"emlreset is not emlresetmsg", "http://tavrolin.invalid/emlreset", Kind::Command, "emlreset", {}},
    {"command with id", "http://tavrolin.invalid/editconnect?42", Kind::Command, "editconnect", 42},
    {"id zero", "http://tavrolin.invalid/editconfield?0", Kind::Command, "editconfield", 0},
    {"largest id", "http://tavrolin.invalid/emlopen?2147483647", Kind::Command, "emlopen", 2147483647},
    {"missing question mark gives no id", "http://tavrolin.invalid/editconnect", Kind::Command, "editconnect", {}},
    {"empty id", "http://tavrolin.invalid/runconnect?", Kind::Command, "runconnect", {}},
    {"id not a number", "http://tavrolin.invalid/deleteconnect?abc", Kind::Command, "deleteconnect", {}},
    {"id with trailing text", "http://tavrolin.invalid/deleteconnect?12abc", Kind::Command, "deleteconnect", {}},
    {"negative id", "http://tavrolin.invalid/runconnect?-1", Kind::Command, "runconnect", {}},
    {"id with blank", "http://tavrolin.invalid/runconnect?%2012", Kind::Command, "runconnect", {}},
    {"id out of range", "http://tavrolin.invalid/emlopen?2147483648", Kind::Command, "emlopen", {}},
    {"id far out of range", "http://tavrolin.invalid/emlopen?99999999999999999999", Kind::Command, "emlopen", {}},
    {"command without id ignores a query", "http://tavrolin.invalid/settimer?7", Kind::Command, "settimer", {}},
    {"host in upper case", "http://TAVROLIN.INVALID/traynotify", Kind::Command, "traynotify", {}},
    {"scheme in upper case", "HTTP://tavrolin.invalid/traynotify", Kind::Command, "traynotify", {}},
    {"command name case counts", "http://tavrolin.invalid/TrayNotify", Kind::Refused, "", {}},
    {"unknown command", "http://tavrolin.invalid/formatdisk", Kind::Refused, "", {}},
    {"command prefix only", "http://tavrolin.invalid/emlresetmsgx", Kind::Refused, "", {}},
    {"command in a deeper path", "http://tavrolin.invalid/x/settimer", Kind::Refused, "", {}},
    {"command host over https", "https://tavrolin.invalid/settimer", Kind::Refused, "", {}},
    {"command host with port", "http://tavrolin.invalid:8080/settimer", Kind::Refused, "", {}},
    {"command host with user", "http://me@tavrolin.invalid/settimer", Kind::Refused, "", {}},
    {"command host with fragment", "http://tavrolin.invalid/settimer#x", Kind::Refused, "", {}},
    {"command link in the query of a web address",
     "https://search.example/?q=http://tavrolin.invalid/datafolder", Kind::External, "", {}},
    {"command link in the query of a file address", "file:///tmp/x?http://tavrolin.invalid/datafolder", Kind::Refused,
     "", {}},
    {"command link in the path of another host", "http://evil.example/http://tavrolin.invalid/datafolder",
     Kind::External, "", {}},
    {"foreign http address", "http://www.dravik.example/news", Kind::External, "", {}},
    {"foreign https address", "https://www.tavrolin.example/support", Kind::External, "", {}},
    {"mail address", "mailto:support@tavrolin.example", Kind::External, "", {}},
    {"file address", "file:///etc/passwd", Kind::Refused, "", {}},
    {"javascript address", "javascript:alert(1)", Kind::Refused, "", {}},
    {"data address", "data:text/html,<b>x</b>", Kind::Refused, "", {}},
    {"ftp address", "ftp://ftp.example/file", Kind::Refused, "", {}},
    {"http without host", "http:///settimer", Kind::Refused, "", {}},
    {"blank page", "tavrolin://pages/tavrolinload.html", Kind::BlankPage, "", {}},
    {"blank page name elsewhere", "http://www.dravik.example/tavrolinload.html", Kind::External, "", {}},
    {"own page address", "tavrolin://pages/page-3.html", Kind::Refused, "", {}},
    {"empty address", "", Kind::Refused, "", {}},
};

// Each instance is named after its row's name field.
INSTANTIATE_TEST_SUITE_P(Addresses, CommandLinkTable, ::testing::ValuesIn(kRows), ParamNameOfField());

TEST(CommandLink, TableKeepsItsOrderAndNumbers)
{
    // The command table holds 62 names, with checkupdate first and browsemessagefolder at index
    // 13.
    const QStringList& names = CommandNames();
    ASSERT_EQ(names.size(), 62);
    EXPECT_EQ(names.first(), QStringLiteral("checkupdate"));
    EXPECT_EQ(names.indexOf(QStringLiteral("browsemessagefolder")), 13);
    // This order is pinned alongside the rows that keep emlresetmsg and emlreset apart.
    EXPECT_LT(names.indexOf(QStringLiteral("emlresetmsg")), names.indexOf(QStringLiteral("emlreset")));
    // A command's number is read from the table: settimer gives 9. An address built by
    // CommandAddress for emllocate with id 5 gives 62, the table's size.
    EXPECT_EQ(CommandLink::parse(QUrl(QStringLiteral("http://tavrolin.invalid/settimer"))).number, 9);
    EXPECT_EQ(CommandLink::parse(QUrl(CommandAddress(QStringLiteral("emllocate"), 5))).number, 62);
}

}  // namespace
