/*
 * Checks the steps from DPI to scale, 96 DPI giving 100 percent, and that chosen faces and pixel
 * heights follow the scale, including another face family when only that family is reported
 * present.
 */
#include "app/FontChoice.h"

#include <gtest/gtest.h>

namespace {

TEST(FontChoice, ScalesAndFallbacks)
{
    // A negative DPI falls back to 100 percent.
    EXPECT_EQ(ScaleForDpi(-1), 100);
    EXPECT_EQ(ScaleForDpi(96), 100);
    EXPECT_EQ(ScaleForDpi(120), 125);
    EXPECT_EQ(ScaleForDpi(144), 150);
    EXPECT_EQ(ScaleForDpi(192), 200);
    const auto all = [](const QString&) { return true; };
    const UiFonts at150 = ChooseUiFonts(150, all);
    EXPECT_EQ(at150.text, (FontSpec{"Segoe UI", 27}));
    EXPECT_EQ(at150.heading, (FontSpec{"Segoe UI Light", 51}));
    EXPECT_EQ(at150.log, (FontSpec{"Consolas", 24}));
    const auto dejavu = [](const QString& face) { return face.startsWith("DejaVu"); };
    const UiFonts linux100 = ChooseUiFonts(100, dejavu);
    EXPECT_EQ(linux100.text, (FontSpec{"DejaVu Sans", 18}));
    EXPECT_EQ(linux100.heading, (FontSpec{"DejaVu Sans", 26}));
    EXPECT_EQ(linux100.edit, (FontSpec{"DejaVu Sans Mono", 15}));
    // With no face present, the text height at 125 percent is still 22 pixels.
    EXPECT_EQ(ChooseUiFonts(125, [](const QString&) { return false; }).text.pixelHeight, 22);
}

}  // namespace
