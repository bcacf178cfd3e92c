/*
 * Registers the handlers of the settings page's commands in a PageCommandTable. Each handler works
 * on the AppSettings and PageContext the table holds. Switches are flipped in memory through
 * settings.change and written at once to the CONFIG section of the ini file. Folders, the log and
 * the timer go through the context's dialogs and desktop calls. A handler either leaves the page
 * as it is or asks for the settings page, built afresh so it shows the new state.
 */
#include "pages/SettingsPageCommands.h"

#include "app/ActivityLog.h"
#include "app/AppSettings.h"
#include "app/Autostart.h"
#include "app/ComputerName.h"
#include "app/IniFile.h"
#include "app/OnlineUpdate.h"
#include "base/LanguageTexts.h"
#include "pages/PageCommandTable.h"
#include "pages/PageContext.h"
#include "store/ConfigDatabase.h"

namespace {

const QString kConfig = QStringLiteral("CONFIG");

void writeConfig(AppSettings& settings, const QString& key, const QString& value)
{
    IniFile(settings.values().m_strIniPath).writeString(kConfig, key, value);
}

// Flips a switch of the settings and writes its new state ("1" or "0") to config.ini at once.
void flip(AppSettings& settings, bool SettingsValues::*flag, const char* key)
{
    // The new state is read inside the change callback, so the ini file gets the value just
    // stored; e.g. true becomes false and 0 is written.
    bool on = false;
    settings.change([&](SettingsValues& values) {
        values.*flag = !(values.*flag);
        on = values.*flag;
    });
    IniFile(settings.values().m_strIniPath).writeInt(kConfig, QLatin1String(key), on ? 1 : 0);
}

void checkUpdate(AppSettings& settings, PageContext& context)
{
    const SettingsValues values = settings.values();
    UpdateInfo info = values.m_updateInfo;
    // Works on a copy; the result is stored back through change after the check, whatever it
    // found.
    CheckOnlineUpdate(info, kUpdateProductCode, values.m_strUpdateUrl);
    settings.change([&](SettingsValues& v) { v.m_updateInfo = info; });
    if (!ShowUpdateNotice(info))
        context.ShowMessage(lang(63), lang(58), MessageIcon::Information);
}

// Moving the configuration database under a running import would split its work between two folders.
bool refusedWhileRunning(PageContext& context)
{
    if (!context.IsRunActive())
        return false;
    context.ShowMessage(lang(1311), lang(64), MessageIcon::Information);
    return true;
}

std::optional<PageRef> changeDataFolder(AppSettings& settings, PageContext& context)
{
    if (refusedWhileRunning(context))
        return kSamePage;
    const QString folder = context.BrowseForFolder(lang(68), settings.values().m_strDataFolder);
    if (folder.isEmpty())
        return kSamePage;
    // A run may have started while the chooser was open.
    if (refusedWhileRunning(context))
        return kSamePage;
    // On success the ini file gets the folder read back from the settings, i.e. whatever
    // ChangeConfigDataFolder left there, not necessarily the chosen string.
    if (ChangeConfigDataFolder(settings, folder, GetComputerNameString()))
        writeConfig(settings, QStringLiteral("DATA"), settings.values().m_strDataFolder);
    else
        context.ShowMessage(lang(69), lang(70), MessageIcon::Stop);
    // Success and failure both rebuild the settings page; a cancel or refusal keeps the page.
    return PageRef::settings();
}

void switchLanguage(AppSettings& settings, PageContext& context)
{
    // Nothing in memory changes here; only the LANGFILE entry is rewritten, naming the other of
    // the two language files.
    const bool german = settings.values().m_bGerman;
    writeConfig(settings, QStringLiteral("LANGFILE"),
                german ? QStringLiteral("english.lang") : QStringLiteral("deutsch.lang"));
    context.ShowMessage(lang(74), lang(75), MessageIcon::Information);
}

void switchDateFormat(AppSettings& settings)
{
    bool us = false;
    settings.change([&](SettingsValues& values) {
        values.m_bUsDateFormat = !values.m_bUsDateFormat;
        us = values.m_bUsDateFormat;
    });
    writeConfig(settings, QStringLiteral("DATEFORMAT"), us ? QStringLiteral("US") : QStringLiteral("DE"));
}

void setAutostart(PageContext& context, bool on)
{
    const Status status = SetAutostart(on);
    if (!status)
        context.ShowMessage(status.error(), lang(189), MessageIcon::Stop);
}

}  // namespace

void AddSettingsPageCommands(PageCommandTable& table)
{
    AppSettings& settings = table.settings();
    PageContext& context = table.context();
    // Every handler added here holds references to the table's AppSettings and PageContext, so
    // both must outlive the handlers.
    const auto settingsPage = [](std::function<void()> command) {
        return HandlerShowing(PageRef::settings(), std::move(command));
    };
    const auto samePage = [](std::function<void()> command) { return HandlerShowing(kSamePage, std::move(command)); };
    // Makes a handler that toggles one bool member through a pointer to member and then shows the
    // settings page; e.g. autoupdate toggles m_bAutoUpdate and writes key AUTOUPDATE.
    const auto flipping = [&](bool SettingsValues::*flag, const char* key) {
        return settingsPage([&settings, flag, key] { flip(settings, flag, key); });
    };
    const auto openFolder = [&](QString SettingsValues::*folder) {
        return samePage([&settings, &context, folder] {
            context.OpenOutside(QUrl::fromLocalFile(settings.values().*folder));
        });
    };
    table.add(QStringLiteral("checkupdate"), samePage([&] { checkUpdate(settings, context); }));
    table.add(QStringLiteral("autoupdate"), flipping(&SettingsValues::m_bAutoUpdate, "AUTOUPDATE"));
    // The one handler that picks its page itself: kSamePage on refusal or cancel, the settings
    // page after an attempt.
    table.add(QStringLiteral("datafolder"), [&](const CommandLink&) { return changeDataFolder(settings, context); });
    table.add(QStringLiteral("language"), samePage([&] { switchLanguage(settings, context); }));
    table.add(QStringLiteral("dateformat"), settingsPage([&] { switchDateFormat(settings); }));
    table.add(QStringLiteral("enableautostart"), settingsPage([&] { setAutostart(context, true); }));
    table.add(QStringLiteral("disableautostart"), settingsPage([&] { setAutostart(context, false); }));
    table.add(QStringLiteral("traynotify"), flipping(&SettingsValues::m_bTrayNotification, "TRAYNOTIFICATION"));
    table.add(QStringLiteral("settimer"), samePage([&] { context.OpenTimerDialog(); }));
    table.add(QStringLiteral("anonymizeemail"), flipping(&SettingsValues::m_bAnonymizeEmail, "ANONYMIZEEMAIL"));
    table.add(QStringLiteral("anonymizesubject"), flipping(&SettingsValues::m_bAnonymizeSubject, "ANONYMIZESUBJECT"));
    // The log opens only if today's day file exists as a plain file; otherwise OpenPlainFile adds
    // a log line and nothing opens.
    table.add(QStringLiteral("openlog"), samePage([&] {
        const QString logFolder = settings.values().m_strLogFolder;
        context.OpenPlainFile(settings, ActivityLog::dayFilePath(logFolder, context.Now().date()));
    }));
    table.add(QStringLiteral("browselog"), openFolder(&SettingsValues::m_strLogFolder));
    table.add(QStringLiteral("browsemessagefolder"), openFolder(&SettingsValues::m_strEmlFolder));
}
