#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "app/TextSlots.h"
#include "support/TestLanguageFile.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

struct ShippedFile
{
    const char* name;
    std::unique_ptr<LanguageTexts> texts;
};

std::unique_ptr<LanguageTexts> loadShipped(const char* name)
{
    auto texts = std::make_unique<LanguageTexts>();
    EXPECT_TRUE(texts->LoadLanguageFile(shippedResDir() + "/" + name)) << name << " cannot be opened";
    return texts;
}

std::set<int> filledSlots(const LanguageTexts& texts)
{
    std::set<int> filled;
    for (int slot = 0; slot < LanguageTexts::kSlotCount; ++slot) {
        if (!texts.text(slot).isEmpty())
            filled.insert(slot);
    }
    return filled;
}

class LanguageFilesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_english = loadShipped("english.lang").release();
        s_german = loadShipped("deutsch.lang").release();
    }
    static void TearDownTestSuite()
    {
        delete s_english;
        delete s_german;
    }

    static inline LanguageTexts* s_english = nullptr;
    static inline LanguageTexts* s_german = nullptr;
};

TEST_F(LanguageFilesTest, EveryUsedSlotHasTextInBothLanguages)
{
    const std::vector<int>& used = usedTextSlots();
    ASSERT_FALSE(used.empty());
    ASSERT_TRUE(std::is_sorted(used.begin(), used.end()));
    ASSERT_EQ(std::adjacent_find(used.begin(), used.end()), used.end()) << "a slot is listed twice";
    for (int slot : used) {
        ASSERT_GE(slot, 0);
        ASSERT_LT(slot, LanguageTexts::kSlotCount);
        EXPECT_FALSE(s_english->text(slot).isEmpty()) << "english.lang misses slot " << slot;
        EXPECT_FALSE(s_german->text(slot).isEmpty()) << "deutsch.lang misses slot " << slot;
    }
}

TEST_F(LanguageFilesTest, BothFilesFillExactlyTheUsedSlots)
{
    const std::set<int> used(usedTextSlots().begin(), usedTextSlots().end());
    const std::set<int> english = filledSlots(*s_english);
    const std::set<int> german = filledSlots(*s_german);
    EXPECT_EQ(english, german);
    // A filled slot that no code reads is most likely a mistyped slot number.
    EXPECT_EQ(english, used);
}

TEST_F(LanguageFilesTest, NoTextFailsTheAddressCheck)
{
    for (int slot = 0; slot < LanguageTexts::kSlotCount; ++slot) {
        EXPECT_NE(s_english->text(slot).toStdString(), LanguageTexts::kInvalidUrlText.toStdString())
            << "english.lang slot " << slot;
        EXPECT_NE(s_german->text(slot).toStdString(), LanguageTexts::kInvalidUrlText.toStdString())
            << "deutsch.lang slot " << slot;
    }
}

TEST_F(LanguageFilesTest, PlaceholdersAgreeBetweenLanguages)
{
    int formatTexts = 0;
    for (int slot : usedTextSlots()) {
        const QString en = s_english->text(slot);
        const QString de = s_german->text(slot);
        EXPECT_EQ(formatConversions(en), formatConversions(de)) << "slot " << slot << ": " << en.toStdString()
                                                                << " / " << de.toStdString();
        EXPECT_EQ(en.count("NUM"), de.count("NUM")) << "slot " << slot;
        if (!formatConversions(en).isEmpty())
            ++formatTexts;
    }
    // The POP3 deletion line is the one text that code fills with a number.
    EXPECT_EQ(formatConversions(s_english->text(1438)), QStringList{"d"});
    EXPECT_GE(formatTexts, 1);
}

// Lines the loader would skip without a word (a slot number of three digits, a stray character
// before it) leave a slot empty; catch them in the file itself.
TEST_F(LanguageFilesTest, FilesAreUtf8WithWellFormedLines)
{
    static const QRegularExpression entry(QStringLiteral("^\\d{4}=.+$"));
    for (const char* name : {"english.lang", "deutsch.lang"}) {
        QFile file(shippedResDir() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << name << " starts with a byte-order mark";
        EXPECT_FALSE(bytes.contains('\r')) << name << " has carriage returns";
        const QString content = QString::fromUtf8(bytes);
        EXPECT_EQ(content.toUtf8(), bytes) << name << " is not valid UTF-8";
        int lineNumber = 0;
        for (const QString& line : content.split('\n')) {
            ++lineNumber;
            if (line.isEmpty() || line.startsWith(QLatin1String("//")))
                continue;
            EXPECT_TRUE(entry.match(line).hasMatch()) << name << " line " << lineNumber << ": " << line.toStdString();
        }
    }
}

TEST_F(LanguageFilesTest, GermanTextsUseUmlauts)
{
    // A file saved in a single-byte code page would have lost them.
    int withUmlaut = 0;
    for (int slot : usedTextSlots()) {
        if (s_german->text(slot).contains(QRegularExpression(QStringLiteral("[äöüÄÖÜß]"))))
            ++withUmlaut;
    }
    EXPECT_GT(withUmlaut, 20);
}

// One minute takes the singular, and the message log and the activity log each have a name of their own.
TEST_F(LanguageFilesTest, OneMinuteIsSingularAndEachLogHasItsOwnName)
{
    for (const char* file : {"english.lang", "deutsch.lang"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(languageTexts().LoadLanguageFile(shippedResDir() + "/" + file).ok());
        for (int plural : {202, 456, 1434}) {
            EXPECT_EQ(minutesText(1, plural), "1 " + lang(1316));
            EXPECT_EQ(minutesText(5, plural), "5 " + lang(plural));
            EXPECT_NE(lang(1316), lang(plural));
        }
        // The message log's name is no part of the activity log's texts (today's log, files, folder).
        for (int activity : {205, 206, 524, 528})
            EXPECT_FALSE(lang(activity).contains(lang(13), Qt::CaseInsensitive)) << lang(activity).toStdString();
    }
    languageTexts().clear();
}

// Every count shown (tray, activity log, pages) has a text of its own for one, in both languages.
TEST_F(LanguageFilesTest, CountsOfOneTakeTheirOwnSingular)
{
    const std::pair<int, int> singularAndPlural[] = {{1335, 1308}, {1336, 1431}, {1337, 1406}, {1339, 279}, {1357, 320}};
    for (const char* file : {"english.lang", "deutsch.lang"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(languageTexts().LoadLanguageFile(shippedResDir() + "/" + file).ok());
        for (const auto& [singular, plural] : singularAndPlural) {
            SCOPED_TRACE(plural);
            EXPECT_EQ(countText(1, singular, plural), "1 " + lang(singular));
            EXPECT_EQ(countText(0, singular, plural), "0 " + lang(plural));
            EXPECT_EQ(countText(2, singular, plural), "2 " + lang(plural));
            EXPECT_NE(lang(singular), lang(plural));
        }
        // The POP3 deletion of one message names its count in its own words.
        EXPECT_TRUE(lang(1338).startsWith("1 ") || lang(1338).contains(" 1 ")) << lang(1338).toStdString();
        EXPECT_TRUE(formatConversions(lang(1338)).isEmpty());
    }
    languageTexts().clear();
}

}  // namespace
