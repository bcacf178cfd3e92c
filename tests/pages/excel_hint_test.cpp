// The Excel hints: when the wizard shows them, what "do not show again" writes, and their page.
#include "app/AppSettings.h"
#include "app/IniFile.h"
#include "base/LanguageTexts.h"
#include "pages/ExcelHint.h"
#include "pages/PageTemplates.h"
#include "startup/LoadSettings.h"
#include "store/ConfigDatabase.h"
#include "support/LoadedSettingsTest.h"
#include "support/CoreApplication.h"
#include "support/FakePageContext.h"
#include "support/TempHome.h"
#include "support/TemplateFill.h"
#include "support/TestLanguageFile.h"

#include <gtest/gtest.h>

namespace {

// The Excel driver string in its exact case; an upper-case copy of it is used below to show that
// the match is case-sensitive.
const QString kExcel = QStringLiteral("DRIVER={Microsoft Excel Driver (*.xls, *.xlsx)};DBQ=/d/book.xlsx");

class ExcelHintTest : public LoadedSettingsTest
{
protected:
    // Reads an integer from the CONFIG section of the ini file; -1 means the key was never
    // written.
    int iniInt(const char* key) const { return IniFile(appSettings().values().m_strIniPath).readInt("CONFIG", key, -1); }

    FakePageContext m_window;
};

TEST_F(ExcelHintTest, ShownOnlyForAnExcelStringWhileItsKeyIsOne)
{
    ShowExcelHintWhenWanted(appSettings(), m_window, QStringLiteral("DRIVER={SQLite3};Database=/d/x.db"), ExcelHintForm::First);
    EXPECT_TRUE(m_window.excelHints.isEmpty());
    ShowExcelHintWhenWanted(appSettings(), m_window, kExcel.toUpper(), ExcelHintForm::First);
    EXPECT_TRUE(m_window.excelHints.isEmpty()) << "the test is case-sensitive, as the driver names it";
    // A key that was never written still lets the first hint show.
    ShowExcelHintWhenWanted(appSettings(), m_window, kExcel, ExcelHintForm::First);
    EXPECT_EQ(m_window.excelHints, QList<ExcelHintForm>({ExcelHintForm::First}));
    EXPECT_EQ(iniInt("SHOWEXCELWARN1"), -1) << "OK without the box writes nothing";
    IniFile(appSettings().values().m_strIniPath).writeInt("CONFIG", "SHOWEXCELWARN2", 2);
    ShowExcelHintWhenWanted(appSettings(), m_window, kExcel, ExcelHintForm::Second);
    // Setting the second hint's key to 2 keeps it from showing, so the list stays at one entry.
    EXPECT_EQ(m_window.excelHints.size(), 1) << "a key other than 1 keeps the hint off";
}

TEST_F(ExcelHintTest, DontShowAgainTurnsOffOnlyThatHint)
{
    m_window.excelHintDontShowAgain = true;
    // With "do not show again" ticked, showing the first hint writes 0 to its key, so the second
    // call for that form shows nothing.
    ShowExcelHintWhenWanted(appSettings(), m_window, kExcel, ExcelHintForm::First);
    EXPECT_EQ(iniInt("SHOWEXCELWARN1"), 0);
    ShowExcelHintWhenWanted(appSettings(), m_window, kExcel, ExcelHintForm::First);
    ShowExcelHintWhenWanted(appSettings(), m_window, kExcel, ExcelHintForm::Second);
    // The second hint still shows once after the first was turned off, and only then is its own
    // key set to 0.
    EXPECT_EQ(m_window.excelHints, QList<ExcelHintForm>({ExcelHintForm::First, ExcelHintForm::Second}));
    EXPECT_EQ(iniInt("SHOWEXCELWARN2"), 0);
}

TEST_F(ExcelHintTest, EachFormHasItsOwnTextsAndPictureInTheirPlaces)
{
    const char* names[] = {"IMGEXCEL", "EXCEL1", "EXCEL2", "EXCEL3", "EXCEL32", "EXCEL4"};
    const std::pair<ExcelHintForm, int> forms[] = {{ExcelHintForm::First, 419}, {ExcelHintForm::Second, 510}};
    // The six names are filled from consecutive texts: the first form uses 419 to 424, the second
    // 510 to 515, with IMGPATH fixed.
    for (const auto& [form, first] : forms) {
        QMap<QString, QString> fixed{{"IMGPATH", "res/pictures/"}};
        for (int i = 0; i < 6; ++i)
            fixed.insert(names[i], testLanguageText(first + i));
        const QString page = BuildExcelHintPage(form);
        EXPECT_TRUE(PageFillsTemplate(page, LoadTextTemplate(PageTemplates::kExcelHint), fixed))
            << first << "\n" << page.toStdString();
    }
}

}  // namespace
