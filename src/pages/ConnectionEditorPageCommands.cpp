/*
 * Registers the editor page's commands in a command table. Most handlers are wrapped by onCurrent,
 * which reads the current connection when the link is followed. When no connection is current it
 * returns kSamePage, so each of these commands acts on the connection the page shows. A handler
 * returns the page to show next: the editor page again after a saved change, the connections list
 * after close, copy or delete, or kSamePage to leave the view as it is. Store writes go through
 * context.Succeeded, which turns each status into a bool.
 */
#include "pages/ConnectionEditorPageCommands.h"

#include "base/LanguageTexts.h"
#include "pages/ConnectionActions.h"
#include "pages/FieldEditorLaunch.h"
#include "pages/PageCommandTable.h"
#include "pages/PageContext.h"
#include "pages/TableChoice.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"

#include <QUrl>

namespace {

using EditorCommand = std::function<std::optional<PageRef>(PageContext& context, int connectionId)>;

// Returns kSamePage when nothing was saved, so a cancelled dialog does not rebuild the page.
std::optional<PageRef> editorPageWhen(bool done, int connectionId)
{
    return done ? std::optional(PageRef::connectionEditor(connectionId)) : kSamePage;
}

// A command on the current connection; none is current outside the editor page.
PageCommandTable::Handler onCurrent(PageContext& context, EditorCommand command)
{
    // The context is held by reference, so it must outlive the table's handlers. The link itself
    // is not read.
    return [&context, command = std::move(command)](const CommandLink&) -> std::optional<PageRef> {
        const int id = context.CurrentConnection();
        // A negative id means no connection is current.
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
    // The dialog receives the current name and a save callback that writes the name it is given.
    // The page is rebuilt only when the dialog reports it done.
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
    // The stored mode and folder are read through out-parameters before the dialog sees them.
    GetConnectionOldMessages(id, setting.mode, setting.folder);
    const auto save = [id](const OldMessageSetting& chosen) {
        return SetConnectionOldMessages(id, chosen.mode, chosen.folder);
    };
    return editorPageWhen(context.EditConnectionOldMessages(setting, save), id);
}

// A new string makes the table and the map of the old one meaningless.
std::optional<PageRef> editTarget(PageContext& context, int id)
{
    const QString old = GetConnectionOdbc(id);
    const std::optional<QString> target = context.ChooseTarget(old);
    if (!target)
        return kSamePage;
    // The table and fields are cleared only after the new string was saved, and only when it
    // differs from the old one, so choosing the same string keeps both. The fields are cleared
    // only if clearing the table succeeded.
    bool saved = context.Succeeded(SetConnectionOdbc(id, *target));
    if (saved && *target != old)
        saved = context.Succeeded(SetConnectionTable(id, QString())) && context.Succeeded(SetConnectionFields(id, QString()));
    return editorPageWhen(saved, id);
}

bool storeTable(PageContext& context, int id, const TableChoice& choice)
{
    // The table is written before the fields. A failed table write leaves the fields as they were.
    return context.Succeeded(SetConnectionTable(id, choice.table)) && context.Succeeded(SetConnectionFields(id, choice.fields));
}

std::optional<PageRef> editTable(PageContext& context, int id)
{
    const std::optional<TableChoice> choice =
        context.ChooseTable(GetConnectionOdbc(id), GetConnectionTable(id), GetConnectionFields(id));
    // A cancelled dialog and a failed write both leave the same page.
    return editorPageWhen(choice && storeTable(context, id, *choice), id);
}

// The map and the sample start over; the table dialog then sets the table again, or none.
std::optional<PageRef> resetTable(PageContext& context, int id)
{
    // Once the question is confirmed, the editor page is rebuilt whatever follows, even when a
    // clear fails.
    if (!context.Ask(lang(270), lang(271), MessageIcon::Question))
        return kSamePage;
    if (!context.Succeeded(SetConnectionFields(id, QString()))
        || !context.Succeeded(SetConnectionSampleMessage(id, QString())))
        return PageRef::connectionEditor(id);
    // The dialog gets an empty field map but keeps the stored table. Cancelling it clears the
    // table as well.
    const std::optional<TableChoice> choice = context.ChooseTable(GetConnectionOdbc(id), GetConnectionTable(id), QString());
    if (choice)
        storeTable(context, id, *choice);
    else
        context.Succeeded(SetConnectionTable(id, QString()));
    return PageRef::connectionEditor(id);
}

// The columns first, then the editor; the page shows what both left.
std::optional<PageRef> editFields(AppSettings& settings, PageContext& context, int id, const QString& focusColumn)
{
    // The columns are refreshed first so the editor sees the target's current columns. A failed
    // refresh only shows a message, and the editor still opens.
    RefreshConnectionColumns(settings, context, id);
    OpenFieldEditorFor(settings, context, id, focusColumn);
    return PageRef::connectionEditor(id);
}

// The column of a page's field link, named from the stored map the page was built from: the refresh may
// add or drop columns and so move every index after it.
std::optional<QString> storedColumn(int id, int index)
{
    FieldMap map;
    map.Load(GetConnectionFields(id));
    // A negative or out-of-range index gives no column, and the command then does nothing.
    if (index < 0 || index >= map.fieldCount())
        return std::nullopt;
    return map.m_fields.at(index).column.name;
}

}  // namespace

void AddConnectionEditorPageCommands(PageCommandTable& table)
{
    AppSettings& settings = table.settings();
    PageContext& context = table.context();
    // Each command registered through add goes through onCurrent.
    const auto add = [&](const char* command, EditorCommand handler) {
        table.add(QLatin1String(command), onCurrent(context, std::move(handler)));
    };
    // Close ignores the id, but like every wrapped command it acts only while a connection is
    // current.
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
        // Opens the address held in text 334 outside the program. The page stays as it is.
        c.OpenOutside(QUrl(lang(334)));
        return kSamePage;
    });
    add("editconaccount", [](PageContext& c, int id) { return editorPageWhen(c.EditConnectionAccount(id), id); });
    add("editconimapsource", editImapSource);
    add("editconoldmsg", editOldMessages);
    add("editconodbc", editTarget);
    add("editcontable", editTable);
    add("editconresettable", resetTable);
    add("editconsaveeml",
        [](PageContext& c, int id) { return editorPageWhen(c.Succeeded(ToggleConnectionSaveEml(id)), id); });
    add("editconrunwiz", [&settings](PageContext& c, int id) { return editFields(settings, c, id, QString()); });
    // editconfield is registered without onCurrent because it also needs the link's id. A missing
    // current connection, a link without a numeric id or an index outside the stored map all leave
    // the page unchanged. The index is turned into a column name before the refresh, because the
    // refresh can renumber fields.
    table.add(QStringLiteral("editconfield"), [&settings, &context](const CommandLink& link) -> std::optional<PageRef> {
        const int id = context.CurrentConnection();
        const std::optional<QString> column = id < 0 || !link.id ? std::nullopt : storedColumn(id, *link.id);
        if (!column)
            return kSamePage;
        return editFields(settings, context, id, *column);
    });
}
