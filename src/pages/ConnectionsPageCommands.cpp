/*
 * Registers the connections page's link commands in a PageCommandTable. Each handler acts through
 * the PageContext or AppSettings and returns the page to show next, or kSamePage. Handlers that
 * change the stored connections go through connectionsPageWhen, so the list is redrawn only after
 * a change that succeeded. The handlers capture the table's settings and context by reference, so
 * both must outlive the table.
 */
#include "pages/ConnectionsPageCommands.h"

#include "app/AppSettings.h"
#include "app/IniFile.h"
#include "base/LanguageTexts.h"
#include "pages/ConnectionActions.h"
#include "pages/ConnectionWizard.h"
#include "pages/PageCommandTable.h"
#include "pages/PageContext.h"
#include "store/ConnectionExport.h"
#include "store/ConnectionRecords.h"

namespace {

// Turns a success flag into the next page: true gives the connections page so the list is rebuilt,
// false gives kSamePage.
std::optional<PageRef> connectionsPageWhen(bool done)
{
    return done ? std::optional(PageRef::connections()) : kSamePage;
}

std::optional<PageRef> importConnection(AppSettings& settings, PageContext& context)
{
    // An empty path means the file dialog was cancelled; nothing is imported.
    const QString path = context.ChooseImportFile(lang(534));
    if (path.isEmpty())
        return kSamePage;
    // The file is outside input: it is read off the window's thread, within the window's deadline.
    Result<int> imported = Result<int>::failure(QString());
    const std::optional<Status> done = context.RunTargetWork(lang(1460), [&](const OdbcConnectOptions& options, const StopFlag& stop) {
        imported = ImportConnection(settings, path, options, &stop);
        return imported.status();
    });
    // The error is shown only when the work gave a status; without one, no message appears.
    if (done && !imported)
        context.ShowMessage(imported.error(), lang(534), MessageIcon::Stop);
    return connectionsPageWhen(imported.ok());
}

}  // namespace

void AddConnectionsPageCommands(PageCommandTable& table)
{
    AppSettings& settings = table.settings();
    PageContext& context = table.context();
    // Builds one handler per flag, shared by enableconnect (true) and disableconnect (false); each
    // redraws the list only when SetConnectionEnabled succeeded.
    const auto enabling = [&context](bool enabled) {
        return [&context, enabled](const CommandLink& link) {
            return connectionsPageWhen(context.Succeeded(SetConnectionEnabled(*link.id, enabled)));
        };
    };
    table.add(QStringLiteral("importconnect"), [&](const CommandLink&) { return importConnection(settings, context); });
    table.add(QStringLiteral("editconnect"), [&](const CommandLink& link) {
        // Column data is refreshed before the editor opens; the editor page is shown whatever that
        // refresh does.
        RefreshConnectionColumns(settings, context, *link.id);
        return std::optional(PageRef::connectionEditor(*link.id));
    });
    table.add(QStringLiteral("addconnect"), [&](const CommandLink&) {
        // The wizard's outcome is not used; the page is left as it is.
        RunConnectionWizard(settings, context);
        return kSamePage;
    });
    table.add(QStringLiteral("copyconnect"), [&context](const CommandLink& link) {
        return connectionsPageWhen(CopyConnectionAsked(context, *link.id));
    });
    table.add(QStringLiteral("exportconnect"), [&](const CommandLink& link) {
        ExportConnectionChosen(settings, context, *link.id);
        return kSamePage;
    });
    table.add(QStringLiteral("deleteconnect"), [&context](const CommandLink& link) {
        return connectionsPageWhen(DeleteConnectionAsked(context, *link.id));
    });
    table.add(QStringLiteral("enableconnect"), enabling(true));
    table.add(QStringLiteral("disableconnect"), enabling(false));
    table.add(QStringLiteral("runconnect"), [&context](const CommandLink& link) {
        context.ShowTrayNotification(lang(1305), lang(1300));
        context.RequestRun(*link.id);
        return kSamePage;
    });
    table.add(QStringLiteral("runallconnect"), HandlerShowing(kSamePage, [&context] {
        context.ShowTrayNotification(lang(1306), lang(1300));
        // -1 is passed where the single run passes the link's connection id; the notification uses
        // text 1306 instead of 1305.
        context.RequestRun(-1);
    }));
    table.add(QStringLiteral("timerconnect"), HandlerShowing(kSamePage, [&context] { context.OpenTimerDialog(); }));
    // Hides the help both in the settings held in memory and in the ini file (CONFIG/SHOWCONHELP =
    // 0), then redraws the connections page without it.
    table.add(QStringLiteral("hideconhelp"), HandlerShowing(PageRef::connections(), [&settings] {
        settings.change([](SettingsValues& values) { values.m_bShowConHelp = false; });
        IniFile(settings.values().m_strIniPath).writeInt(QStringLiteral("CONFIG"), QStringLiteral("SHOWCONHELP"), 0);
    }));
    table.add(QStringLiteral("coninfoopenmanual"),
              HandlerShowing(kSamePage, [&context] { context.OpenOutside(QUrl(lang(548))); }));
}
