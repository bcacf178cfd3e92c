#include "pages/PageCommandDispatcher.h"

#include "app/ActivityLog.h"
#include "app/AppSettings.h"
#include "app/Autostart.h"
#include "app/ComputerName.h"
#include "app/IniFile.h"
#include "app/OnlineUpdate.h"
#include "base/LanguageTexts.h"
#include "engine/ColumnSync.h"
#include "engine/EngineOptions.h"
#include "pages/AccountRecords.h"
#include "pages/PageContext.h"
#include "store/AccountRecords.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionExport.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"

namespace {

const QString kConfig = QStringLiteral("CONFIG");

}  // namespace

PageCommandDispatcher::PageCommandDispatcher(AppSettings& settings, PageContext& context)
    : m_settings(settings), m_context(context)
{
    const auto settingsPageAfter = [this](std::function<void()> command) {
        return [this, command = std::move(command)](const CommandLink&) {
            command();
            m_context.ShowSettingsPage();
        };
    };
    add(QStringLiteral("checkupdate"), [this](const CommandLink&) { checkUpdate(); });
    add(QStringLiteral("autoupdate"),
        settingsPageAfter([this] { flip(&SettingsValues::m_bAutoUpdate, "AUTOUPDATE"); }));
    add(QStringLiteral("datafolder"), [this](const CommandLink&) { changeDataFolder(); });
    add(QStringLiteral("language"), [this](const CommandLink&) { switchLanguage(); });
    add(QStringLiteral("dateformat"), settingsPageAfter([this] { switchDateFormat(); }));
    add(QStringLiteral("enableautostart"), settingsPageAfter([this] { setAutostart(true); }));
    add(QStringLiteral("disableautostart"), settingsPageAfter([this] { setAutostart(false); }));
    add(QStringLiteral("traynotify"),
        settingsPageAfter([this] { flip(&SettingsValues::m_bTrayNotification, "TRAYNOTIFICATION"); }));
    add(QStringLiteral("settimer"), [this](const CommandLink&) { m_context.OpenTimerDialog(); });
    add(QStringLiteral("anonymizeemail"),
        settingsPageAfter([this] { flip(&SettingsValues::m_bAnonymizeEmail, "ANONYMIZEEMAIL"); }));
    add(QStringLiteral("anonymizesubject"),
        settingsPageAfter([this] { flip(&SettingsValues::m_bAnonymizeSubject, "ANONYMIZESUBJECT"); }));
    add(QStringLiteral("openlog"), [this](const CommandLink&) { openTodaysLog(); });
    add(QStringLiteral("browselog"), [this](const CommandLink&) {
        m_context.OpenOutside(QUrl::fromLocalFile(m_settings.values().m_strLogFolder));
    });
    add(QStringLiteral("browsemessagefolder"), [this](const CommandLink&) {
        m_context.OpenOutside(QUrl::fromLocalFile(m_settings.values().m_strEmlFolder));
    });
    addAccountCommands();
    addConnectionCommands();
}

void PageCommandDispatcher::addAccountCommands()
{
    add(QStringLiteral("addaccount"), [this](const CommandLink&) {
        const int id = AddAccount(m_context);
        if (id == -1)
            return;
        // A cancelled dialog leaves no half-made account behind.
        if (EditAccountRecord(id, m_context))
            m_context.ShowAccountsPage();
        else
            DeleteAccount(id);
    });
    add(QStringLiteral("editaccount"), [this](const CommandLink& link) {
        if (EditAccountRecord(*link.id, m_context))
            m_context.ShowAccountsPage();
    });
    add(QStringLiteral("deleteaccount"), [this](const CommandLink& link) {
        if (m_context.Ask(lang(132), lang(133), MessageIcon::Question) && DeleteAccount(*link.id))
            m_context.ShowAccountsPage();
    });
}

void PageCommandDispatcher::addConnectionCommands()
{
    const auto withName = [](int slot, int id) { return lang(slot) + QLatin1Char(' ') + GetConnectionName(id); };
    const auto pageWhen = [this](bool done) {
        if (done)
            m_context.ShowConnectionsPage();
    };
    add(QStringLiteral("importconnect"), [this, pageWhen](const CommandLink&) {
        const QString path = m_context.ChooseImportFile(lang(534));
        if (path.isEmpty())
            return;
        const Result<int> imported = ImportConnection(m_settings, path);
        if (!imported)
            m_context.ShowMessage(imported.error(), lang(534), MessageIcon::Warning);
        pageWhen(imported.ok());
    });
    add(QStringLiteral("editconnect"), [this](const CommandLink& link) {
        const auto log = [this](const QString& line) { m_settings.AddLogLine(line); };
        RefreshConnectionFields(EngineOptions::of(m_settings), log, *link.id);
        m_context.ShowConnectionPage(*link.id);
    });
    add(QStringLiteral("copyconnect"), [this, withName](const CommandLink& link) {
        if (!m_context.Ask(withName(522, *link.id), lang(523), MessageIcon::Question))
            return;
        CopyConnection(*link.id);
        m_context.ShowConnectionsPage();
    });
    add(QStringLiteral("exportconnect"), [this](const CommandLink& link) {
        const QString path = m_context.ChooseExportFile(lang(531), lang(530) + kExportFileSuffix);
        if (path.isEmpty())
            return;
        if (const Status exported = ExportConnection(m_settings, *link.id, path); exported)
            m_context.ShowMessage(lang(532), lang(531), MessageIcon::Information);
        else
            m_context.ShowMessage(exported.error(), lang(531), MessageIcon::Warning);
    });
    add(QStringLiteral("deleteconnect"), [this, withName, pageWhen](const CommandLink& link) {
        pageWhen(m_context.Ask(withName(146, *link.id), lang(147), MessageIcon::Warning)
                 && DeleteConnection(*link.id));
    });
    add(QStringLiteral("enableconnect"),
        [pageWhen](const CommandLink& link) { pageWhen(SetConnectionEnabled(*link.id, true)); });
    add(QStringLiteral("disableconnect"),
        [pageWhen](const CommandLink& link) { pageWhen(SetConnectionEnabled(*link.id, false)); });
    add(QStringLiteral("runconnect"), [this](const CommandLink& link) {
        m_context.ShowTrayNotification(lang(1305), lang(1300));
        m_context.RequestRun(*link.id);
    });
    // The message log of the connection arrives with the message-log page.
    add(QStringLiteral("reportconnect"), [](const CommandLink&) {});
    add(QStringLiteral("runallconnect"), [this](const CommandLink&) {
        m_context.ShowTrayNotification(lang(1306), lang(1300));
        m_context.RequestRun(-1);
    });
    add(QStringLiteral("timerconnect"), [this](const CommandLink&) { m_context.OpenTimerDialog(); });
    add(QStringLiteral("hideconhelp"), [this](const CommandLink&) {
        m_settings.change([](SettingsValues& values) { values.m_bShowConHelp = false; });
        IniFile(m_settings.values().m_strIniPath).writeInt(kConfig, QStringLiteral("SHOWCONHELP"), 0);
        m_context.ShowConnectionsPage();
    });
    add(QStringLiteral("coninfoopenmanual"), [this](const CommandLink&) { m_context.OpenOutside(QUrl(lang(548))); });
}

void PageCommandDispatcher::add(const QString& command, Handler handler)
{
    Q_ASSERT(CommandNames().contains(command));
    m_handlers.insert(command, std::move(handler));
}

CommandLink PageCommandDispatcher::dispatch(const QUrl& url)
{
    const CommandLink link = CommandLink::parse(url);
    switch (link.kind) {
    case CommandLink::Kind::Command:
        // A command that acts on a record does nothing without a usable id.
        if (link.takesId && !link.id)
            break;
        if (const auto handler = m_handlers.constFind(link.command); handler != m_handlers.constEnd())
            (*handler)(link);
        break;
    case CommandLink::Kind::External:
        m_context.OpenOutside(url);
        break;
    case CommandLink::Kind::BlankPage:
    case CommandLink::Kind::Refused:
        break;
    }
    return link;
}

void PageCommandDispatcher::flip(bool SettingsValues::*flag, const char* key)
{
    bool on = false;
    m_settings.change([&](SettingsValues& values) {
        values.*flag = !(values.*flag);
        on = values.*flag;
    });
    IniFile(m_settings.values().m_strIniPath).writeInt(kConfig, QLatin1String(key), on ? 1 : 0);
}

void PageCommandDispatcher::checkUpdate()
{
    const SettingsValues values = m_settings.values();
    UpdateInfo info = values.m_updateInfo;
    CheckOnlineUpdate(info, kUpdateProductCode, values.m_strUpdateUrl);
    m_settings.change([&](SettingsValues& v) { v.m_updateInfo = info; });
    if (!ShowUpdateNotice(info))
        m_context.ShowMessage(lang(63), lang(58), MessageIcon::Information);
}

void PageCommandDispatcher::changeDataFolder()
{
    // Moving the configuration database under a running import would split its work between two folders.
    const auto refusedWhileRunning = [this] {
        if (!m_context.IsRunActive())
            return false;
        m_context.ShowMessage(lang(1311), lang(64), MessageIcon::Information);
        return true;
    };
    if (refusedWhileRunning())
        return;
    const QString folder = m_context.BrowseForFolder(lang(68), m_settings.values().m_strDataFolder);
    if (folder.isEmpty())
        return;
    // A run may have started while the chooser was open.
    if (refusedWhileRunning())
        return;
    if (ChangeConfigDataFolder(m_settings, folder, GetComputerNameString()))
        IniFile(m_settings.values().m_strIniPath)
            .writeString(kConfig, QStringLiteral("DATA"), m_settings.values().m_strDataFolder);
    else
        m_context.ShowMessage(lang(69), lang(70), MessageIcon::Stop);
    m_context.ShowSettingsPage();
}

void PageCommandDispatcher::switchLanguage()
{
    const bool german = m_settings.values().m_bGerman;
    IniFile(m_settings.values().m_strIniPath)
        .writeString(kConfig, QStringLiteral("LANGFILE"),
                     german ? QStringLiteral("english.lang") : QStringLiteral("deutsch.lang"));
    m_context.ShowMessage(lang(74), lang(75), MessageIcon::Information);
}

void PageCommandDispatcher::switchDateFormat()
{
    bool us = false;
    m_settings.change([&](SettingsValues& values) {
        values.m_bUsDateFormat = !values.m_bUsDateFormat;
        us = values.m_bUsDateFormat;
    });
    IniFile(m_settings.values().m_strIniPath)
        .writeString(kConfig, QStringLiteral("DATEFORMAT"), us ? QStringLiteral("US") : QStringLiteral("DE"));
}

void PageCommandDispatcher::setAutostart(bool on)
{
    const Status status = SetAutostart(on);
    if (!status)
        m_context.ShowMessage(status.error(), lang(189), MessageIcon::Warning);
}

void PageCommandDispatcher::openTodaysLog()
{
    m_context.OpenOutside(
        QUrl::fromLocalFile(ActivityLog::dayFilePath(m_settings.values().m_strLogFolder, m_context.Now().date())));
}
