/*
 * Checks the generated test language file. After loading, every used slot holds testLanguageText
 * for that slot: "#" and the slot number, followed by the slot's placeholder (%d or NUM) where it
 * has one. formatText fills that %d with a value.
 */
#include "app/TextSlots.h"
#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "support/TestLanguageFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(TestLanguageFile, GivesEverySlotItsNumberAndPlaceholders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("test.lang");
    ASSERT_TRUE(writeTestLanguageFile(path));

    LanguageTexts texts;
    ASSERT_TRUE(texts.LoadLanguageFile(path));
    for (int slot : usedTextSlots())
        EXPECT_EQ(texts.text(slot), testLanguageText(slot)) << "slot " << slot;

    EXPECT_EQ(texts.text(1405), "#1405");
    EXPECT_EQ(texts.text(1438), "#1438 %d");
    EXPECT_EQ(texts.text(358), "#358 NUM");
    EXPECT_EQ(formatText(texts.text(1438), {7}), "#1438 7");
}

}  // namespace
