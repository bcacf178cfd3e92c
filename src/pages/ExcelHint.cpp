/*
 * Builds the Excel hint page and decides whether to show it. The hint appears only for Excel
 * connection strings, and only while its ini switch is on. Each form has its own texts and its own
 * switch.
 */
#include "pages/ExcelHint.h"

#include "app/AppSettings.h"
#include "app/IniFile.h"
#include "base/LanguageTexts.h"
#include "pages/PageContext.h"
#include "pages/PagePlaceholders.h"
#include "pages/PageTemplates.h"

QString BuildExcelHintPage(ExcelHintForm form)
{
    // Each form uses six consecutive texts: First uses 419 to 424, Second uses 510 to 515.
    const int first = form == ExcelHintForm::First ? 419 : 510;
    const PageValues page = {
        {QStringLiteral("IMGPATH"), QStringLiteral("res/pictures/")},
        {QStringLiteral("IMGEXCEL"), lang(first)},
        {QStringLiteral("EXCEL1"), lang(first + 1)},
        {QStringLiteral("EXCEL2"), lang(first + 2)},
        {QStringLiteral("EXCEL3"), lang(first + 3)},
        {QStringLiteral("EXCEL32"), lang(first + 4)},
        {QStringLiteral("EXCEL4"), lang(first + 5)},
    };
    return FillPlaceholders(LoadTextTemplate(PageTemplates::kExcelHint), page);
}

void ShowExcelHintWhenWanted(const AppSettings& settings, PageContext& context, const QString& connectString,
                             ExcelHintForm form)
{
    // A plain substring test; any other connection string never shows the hint.
    if (!connectString.contains(QStringLiteral("*.xls")))
        return;
    const IniFile ini(settings.values().m_strIniPath);
    const QString section = QStringLiteral("CONFIG");
    const QString key = form == ExcelHintForm::First ? QStringLiteral("SHOWEXCELWARN1") : QStringLiteral("SHOWEXCELWARN2");
    // A missing key reads as 1, so the hint shows until it is turned off.
    if (ini.readInt(section, key, 1) != 1)
        return;
    // The switch is written only when ShowExcelHint returns true.
    if (context.ShowExcelHint(form))
        ini.writeInt(section, key, 0);
}
