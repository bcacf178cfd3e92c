/*
 * Checks CommandLine::parse over a table of argument lists: switches match only as whole tokens,
 * in any letter case, with a slash or double-dash prefix, and conid, sleep and notray take effect
 * only together with silent, while auto stands on its own.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    QStringList args;
    bool silent;
    // -1 where no id was taken.
    int conId;
    bool sleep;
    bool noTray;
    bool autoMode;
};

TEST(CommandLine, SwitchesAsTokens)
{
    // The conid rows show a leading-number read: a leading blank is skipped, trailing text
    // ignored, a plus sign accepted, and a value without digits gives 0.
    const Case cases[] = {
        {{}, false, -1, false, false, false},
        {{"/silent"}, true, -1, false, false, false},
        {{"/SILENT"}, true, -1, false, false, false},
        {{"--silent"}, true, -1, false, false, false},
        {{"--Silent", "--conid=7"}, true, 7, false, false, false},
        {{"/silent", "/conid=12"}, true, 12, false, false, false},
        {{"/silent", "/conid= 12x"}, true, 12, false, false, false},
        {{"/silent", "/conid=-1"}, true, -1, false, false, false},
        {{"/silent", "/conid=abc"}, true, 0, false, false, false},
        {{"/silent", "/conid="}, true, 0, false, false, false},
        {{"/silent", "/conid=+3"}, true, 3, false, false, false},
        {{"/silent", "/sleep", "/notray"}, true, -1, true, true, false},
        {{"/conid=5"}, false, -1, false, false, false},       // the id belongs to the command-line mode
        {{"/sleep", "/notray"}, false, -1, false, false, false},
        {{"/auto"}, false, -1, false, false, true},
        {{"--AUTO"}, false, -1, false, false, true},
        {{"/home/x/silent/data"}, false, -1, false, false, false},  // a folder, not a switch
        {{"/tmp/a/silent"}, false, -1, false, false, false},
        {{"silent"}, false, -1, false, false, false},
        {{"/silently"}, false, -1, false, false, false},
    };
    for (const Case& c : cases) {
        // Names the argument list of a failing row in the output.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine line = CommandLine::parse(c.args);
        EXPECT_EQ(line.silent, c.silent);
        EXPECT_EQ(line.conId, c.conId);
        EXPECT_EQ(line.sleep, c.sleep);
        EXPECT_EQ(line.noTray, c.noTray);
        EXPECT_EQ(line.autoMode, c.autoMode);
    }
}

}  // namespace
