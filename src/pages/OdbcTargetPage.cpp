/*
 * Builds the target dialog's choice page: the template's texts, the picture path and the list of
 * installed ODBC drivers.
 */
#include "pages/OdbcTargetPage.h"

#include "base/LanguageTexts.h"
#include "pages/PagePlaceholders.h"
#include "pages/PageTemplates.h"
#include "store/TaggedText.h"

QString ListOdbcDrivers(const std::optional<QStringList>& drivers)
{
    // An unreadable driver list shows as a single ERROR item in place of names.
    if (!drivers)
        return QStringLiteral("<li>ERROR</li>");
    QString list;
    for (const QString& name : *drivers)
        list += XmlEscape(name) + QStringLiteral("; ");
    return list;
}

QString BuildOdbcTargetPage(const std::optional<QStringList>& drivers)
{
    const PageValues page = {
        {QStringLiteral("TITLE"), lang(231)},
        // Pictures are served beside the page, as on the connections page.
        {QStringLiteral("IMGPATH"), QStringLiteral("res/pictures/")},
        {QStringLiteral("EXCEL"), lang(234)},
        {QStringLiteral("ACCESS"), lang(235)},
        {QStringLiteral("ODBC"), lang(236)},
        {QStringLiteral("AVODBC"), lang(243)},
        {QStringLiteral("LISTODBC"), lang(244)},
        {QStringLiteral("LISTODBC1"), ListOdbcDrivers(drivers)},
    };
    return FillPlaceholders(LoadTextTemplate(PageTemplates::kOdbcTarget), page);
}
