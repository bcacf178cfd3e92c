#include "pages/ConnectionEditorPageCommands.h"

#include "base/LanguageTexts.h"
#include "pages/ConnectionActions.h"
#include "pages/PageCommandTable.h"
#include "pages/PageContext.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"

#include <QUrl>

namespace {

using EditorCommand = std::function<std::optional<PageRef>(PageContext& context, int connectionId)>;

std::optional<PageRef> editorPageWhen(bool done, int connectionId)
{
    return done ? std::optional(PageRef::connectionEditor(connectionId)) : kSamePage;
}

// A command on the current connection; none is current outside the editor page.
PageCommandTable::Handler onCurrent(PageContext& context, EditorCommand command)
{
    return [&context, command = std::move(command)](const CommandLink&) -> std::optional<PageRef> {
        const int id = context.CurrentConnection();
        if (id < 0)
            return kSamePage;
        return command(context, id);
    };
}

std::optional<PageRef> setEnabled(PageContext& context, int id, bool enabled)
{
    return editorPageWhen(context.Succeeded(SetConnectionEnabled(id, enabled)), id);
}

std::optional<PageRef> renameConnection(PageContext& context, int id)
{
    const auto save = [id](const QString& name) { return SetConnectionName(id, name); };
    return editorPageWhen(context.EditConnectionName(PageContext::NameDialog::Rename, GetConnectionName(id), save), id);
}

std::optional<PageRef> editImapSource(PageContext& context, int id)
{
    const auto save = [id](const QString& folder) { return SetConnectionImapFolder(id, folder); };
    return editorPageWhen(context.EditConnectionImapSource(GetConnectionImapFolder(id), save), id);
}

std::optional<PageRef> editOldMessages(PageContext& context, int id)
{
    OldMessageSetting setting;
    GetConnectionOldMessages(id, setting.mode, setting.folder);
    const auto save = [id](const OldMessageSetting& chosen) {
        return SetConnectionOldMessages(id, chosen.mode, chosen.folder);
    };
    return editorPageWhen(context.EditConnectionOldMessages(setting, save), id);
}

}  // namespace

void AddConnectionEditorPageCommands(PageCommandTable& table)
{
    AppSettings& settings = table.settings();
    PageContext& context = table.context();
    const auto add = [&](const char* command, EditorCommand handler) {
        table.add(QLatin1String(command), onCurrent(context, std::move(handler)));
    };
    add("closeeditcon", [](PageContext&, int) { return std::optional(PageRef::connections()); });
    add("copyeditcon", [](PageContext& c, int id) -> std::optional<PageRef> {
        if (CopyConnectionAsked(c, id))
            return PageRef::connections();
        return kSamePage;
    });
    add("deleteeditcon", [](PageContext& c, int id) -> std::optional<PageRef> {
        if (DeleteConnectionAsked(c, id))
            return PageRef::connections();
        return kSamePage;
    });
    add("exporteditcon", [&settings](PageContext& c, int id) {
        ExportConnectionChosen(settings, c, id);
        return kSamePage;
    });
    add("enableeditcon", [](PageContext& c, int id) { return setEnabled(c, id, true); });
    add("disableeditcon", [](PageContext& c, int id) { return setEnabled(c, id, false); });
    add("editconname", renameConnection);
    add("editconsilent", [](PageContext& c, int) {
        c.OpenOutside(QUrl(lang(334)));
        return kSamePage;
    });
    add("editconaccount", [](PageContext& c, int id) { return editorPageWhen(c.EditConnectionAccount(id), id); });
    add("editconimapsource", editImapSource);
    add("editconoldmsg", editOldMessages);
    add("editconsaveeml",
        [](PageContext& c, int id) { return editorPageWhen(c.Succeeded(ToggleConnectionSaveEml(id)), id); });
}
