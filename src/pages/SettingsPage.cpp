/*
 * Builds the settings page by filling the settings template with one value per placeholder: label
 * texts from the language tables, version numbers, and for each setting its current state and,
 * where the page has one, its button. Values from user data, namely the three folder paths, are
 * XML-escaped; labels and the program's own markup go in as they are. The template decides which
 * placeholders appear, and a name it does not contain is simply not used.
 */
#include "pages/SettingsPage.h"

#include "app/AppSettings.h"
#include "app/Version.h"
#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "pages/CommandLink.h"
#include "pages/PagePlaceholders.h"
#include "pages/PageTemplates.h"
#include "store/TaggedText.h"

namespace {

QString span(const char* cssClass, const QString& text)
{
    // Wraps text in a span of the given class; here it marks the auto-update state.
    return QStringLiteral("<span class=\"%1\">%2</span>").arg(QLatin1String(cssClass), text);
}

QString button(const QString& command, const QString& caption)
{
    // Yields the same markup as CommandButton(command, caption): class "but" and an href with the
    // command's address and no record id.
    return formatText(QStringLiteral("<a class=\"but\" href=\"%s\">%s</a>"), {CommandAddress(command), caption});
}

}  // namespace

// The page depends only on its arguments, the version constants and the language texts; the date
// row shows the month and year of today.
QString BuildSettingsPage(const SettingsValues& values, bool autostartSet, const QDate& today)
{
    // Each state value picks its text by the setting: with m_bTrayNotification true TRAYNOTIFY2 is
    // text 461, false gives 462. An m_nTimerMinutes of 30 gives minutesText(30, 202), while 0 or a
    // negative value gives text 203. AUTO2 holds the disable button when autostart is set, else
    // the enable one. Their command names must match those AddSettingsPageCommands registers.
    const PageValues page = {
        {QStringLiteral("TITLE"), QStringLiteral("Dravik Tavrolin")},
        {QStringLiteral("VERSION"), formatText(QStringLiteral(" %d.%d"), {Version::kMajor, Version::kMinor})},
        {QStringLiteral("HOMELINK"), lang(32)},
        {QStringLiteral("PROGRAM1"), lang(1310)},
        {QStringLiteral("PROGRAM2"), lang(135)},
        {QStringLiteral("PROGRAM3"), lang(136)},
        {QStringLiteral("VER"), lang(37)},
        {QStringLiteral("VER2"),
         formatText(QStringLiteral("%d.%d.%d"), {Version::kMajor, Version::kMinor, Version::kBuild})},
        {QStringLiteral("RELEASE"), lang(34)},
        {QStringLiteral("RELEASE2"), formatText(QStringLiteral("%0.2d / %d"), {6, 2020})},
        {QStringLiteral("DATE"), lang(36)},
        {QStringLiteral("DATE2"), formatText(QStringLiteral("%0.2d / %d"), {today.month(), today.year()})},
        {QStringLiteral("FREEUPDATE"), lang(35)},
        {QStringLiteral("FREEUPDATE3"), lang(38)},
        {QStringLiteral("AUTOUPDATE"), lang(39)},
        {QStringLiteral("AUTOUPDATE2"), values.m_bAutoUpdate ? span("green", lang(40)) : span("red", lang(41))},
        {QStringLiteral("AUTOUPDATE3"), lang(42)},
        {QStringLiteral("HOMEPAGE"), lang(53)},
        {QStringLiteral("HOMEPAGE2"), lang(54)},
        {QStringLiteral("HOMEPAGE3"), lang(55)},
        {QStringLiteral("DATA"), lang(64)},
        {QStringLiteral("DATA2"), XmlEscape(values.m_strDataFolder)},
        {QStringLiteral("DATA3"), lang(65)},
        {QStringLiteral("LANG"), lang(71)},
        {QStringLiteral("LANG2"), lang(72)},
        {QStringLiteral("LANG3"), lang(73)},
        {QStringLiteral("DATEFORMAT"), lang(303)},
        {QStringLiteral("DATEFORMAT2"), values.m_bUsDateFormat ? QStringLiteral("MM/DD/YYYY") : QStringLiteral("DD.MM.YYYY")},
        {QStringLiteral("DATEFORMAT3"), lang(304)},
        {QStringLiteral("SETTINGS"), lang(134)},
        {QStringLiteral("SETTINGS2"), lang(135)},
        {QStringLiteral("SETTINGS3"), lang(136)},
        {QStringLiteral("TIMER"), lang(201)},
        {QStringLiteral("TIMER2"), values.m_nTimerMinutes > 0
                                       ? minutesText(values.m_nTimerMinutes, 202)
                                       : lang(203)},
        {QStringLiteral("TIMER3"), lang(204)},
        {QStringLiteral("TRAYNOTIFY"), lang(460)},
        {QStringLiteral("TRAYNOTIFY2"), lang(values.m_bTrayNotification ? 461 : 462)},
        {QStringLiteral("TRAYNOTIFY3"), lang(463)},
        {QStringLiteral("AUTO"), lang(189)},
        {QStringLiteral("AUTO1"), lang(autostartSet ? 190 : 191)},
        {QStringLiteral("AUTO2"), autostartSet ? button(QStringLiteral("disableautostart"), lang(193))
                                               : button(QStringLiteral("enableautostart"), lang(192))},
        {QStringLiteral("DATAPROT1"), lang(590)},
        {QStringLiteral("DATAPROT2"), lang(591)},
        {QStringLiteral("DATAPROT3"), lang(592)},
        {QStringLiteral("ANONEMAIL"), lang(593)},
        {QStringLiteral("ANONEMAIL2"), lang(values.m_bAnonymizeEmail ? 594 : 595)},
        {QStringLiteral("ANONEMAIL3"), lang(596)},
        {QStringLiteral("ANONSUBJECT"), lang(599)},
        {QStringLiteral("ANONSUBJECT2"), lang(values.m_bAnonymizeSubject ? 600 : 601)},
        {QStringLiteral("ANONSUBJECT3"), lang(602)},
        {QStringLiteral("DPARCHIVE"), lang(597)},
        {QStringLiteral("DPARCHIVE2"), lang(598)},
        {QStringLiteral("LOGFILE"), lang(205)},
        {QStringLiteral("LOGFILE2"), XmlEscape(values.m_strLogFolder)},
        {QStringLiteral("LOGFILE3"), lang(206)},
        {QStringLiteral("LOGFILE4"), lang(207)},
        {QStringLiteral("MESSAGEFOLDER"), lang(208)},
        {QStringLiteral("MESSAGEFOLDER2"), XmlEscape(values.m_strEmlFolder)},
        {QStringLiteral("MESSAGEFOLDER3"), lang(209)},
        {QStringLiteral("FOLDERS"), lang(210)},
        {QStringLiteral("FOLDERS2"), lang(211)},
        {QStringLiteral("FOLDERS3"), lang(212)},
    };
    // A placeholder without a value here, or a misspelt name, stays in the page as "#NAME#" text.
    return FillPlaceholders(LoadTextTemplate(PageTemplates::kSettings), page);
}
