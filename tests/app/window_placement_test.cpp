/*
 * Tests where the main window is placed and how its rectangle is kept in an ini file.
 * PlanWindowPlacement keeps a stored rect only if it lies on the virtual screen and spans at least
 * the given minimum width and height. Otherwise it uses the reset rect. The 1,1,1,1 rect is also
 * reset, and is maximised unless auto mode is on. ReadWindowRect gives a default rect for an empty
 * file. Saving a normal window stores its rect, a minimised one leaves the stored rect unchanged,
 * and a maximised one stores a marker.
 */
#include "app/IniFile.h"
#include "app/WindowPlacement.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, PlansTheStoredRectOrTheResetAndKeepsItInTheIniFile)
{
    const ScreenSize screen{1920, 1080, 3840, 1080};
    const WindowRect reset{100, 25, 1820, 1030};
    struct Case
    {
        WindowRect stored;
        bool autoMode;
        WindowRect expected;
        bool maximised;
    };
    // Rects are left, top, right, bottom and the minimums are inclusive: a right of 1050 from 50
    // gives width 1000 and is kept, and a bottom of 619 from 50 gives height 569 and is reset.
    const Case cases[] = {
        {{50, 50, 1250, 800}, false, {50, 50, 1250, 800}, false},
        {{1, 1, 1, 1}, false, reset, true},
        {{1, 1, 1, 1}, true, reset, false},
        {{4000, 50, 5200, 800}, false, reset, false},   // beyond the virtual screen
        {{-10, 50, 1200, 800}, false, reset, false},
        {{50, 50, 1049, 800}, false, reset, false},     // narrower than 1000
        {{50, 50, 1050, 619}, false, reset, false},     // lower than 570
        {{50, 50, 1050, 620}, false, {50, 50, 1050, 620}, false},
    };
    for (const Case& c : cases) {
        const WindowPlacementPlan plan = PlanWindowPlacement(c.stored, screen, 1000, 570, c.autoMode);
        EXPECT_EQ(plan.rect, c.expected) << c.stored.left << "," << c.stored.top;
        EXPECT_EQ(plan.maximised, c.maximised);
    }

    QTemporaryDir dir;
    const IniFile ini(dir.path() + "/window.ini");
    // An ini file that does not exist yet reads as 50,50,1820,980.
    EXPECT_EQ(ReadWindowRect(ini, screen), (WindowRect{50, 50, 1820, 980}));
    SaveWindowRect(ini, WindowShow::Normal, {10, 20, 1110, 720});
    EXPECT_EQ(ReadWindowRect(ini, screen), (WindowRect{10, 20, 1110, 720}));
    EXPECT_FALSE(IsFirstStart(ini));
    SaveWindowRect(ini, WindowShow::Minimised, {0, 0, 5, 5});
    EXPECT_EQ(ReadWindowRect(ini, screen), (WindowRect{10, 20, 1110, 720}));
    SaveWindowRect(ini, WindowShow::Maximised, {0, 0, 5, 5});
    EXPECT_TRUE(ReadWindowRect(ini, screen).isMaximisedMarker());

    // A window section whose TOP reads UNK was never saved.
    const IniFile unsaved(dir.path() + "/unsaved.ini");
    ASSERT_TRUE(unsaved.writeString("WINDOW", "TOP", "UNK"));
    // TOP set to "UNK" marks a first start, whereas any saved rect clears it.
    EXPECT_TRUE(IsFirstStart(unsaved));
}

}  // namespace
