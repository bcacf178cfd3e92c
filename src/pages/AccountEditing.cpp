/*
 * Runs the account dialog over a stored row, and adds accounts by server detection, insertion and
 * that dialog, removing the new row again when the user cancels.
 */
#include "pages/AccountEditing.h"

#include "pages/PageContext.h"
#include "store/AccountRecords.h"

Result<AccountEdit> EditAccountRecord(int id, PageContext& context)
{
    const Result<std::optional<AccountSettings>> read = ReadAccountSettings(id);
    if (!read)
        return read.status();
    // An empty optional means no row has this id, which counts as nothing to save.
    if (!read.value())
        return AccountEdit::Saved;
    const std::optional<AccountSettings> edited = context.EditAccount(*read.value());
    if (!edited)
        return AccountEdit::Cancelled;
    if (const Status saved = SaveAccountSettings(id, *edited); !saved)
        return saved;
    return AccountEdit::Saved;
}

std::optional<int> AddAccountWithDialogs(PageContext& context)
{
    const std::optional<NewAccount> detected = context.DetectIncomingMailServer();
    if (!detected)
        return std::nullopt;
    const Result<int> id = InsertAccount(*detected);
    if (!context.Succeeded(id.status()))
        return std::nullopt;
    const Result<AccountEdit> edited = EditAccountRecord(*id, context);
    // Only a confirmed cancel deletes the new row. A failed read or save keeps it, and its status
    // goes to context.Succeeded.
    if (edited && *edited == AccountEdit::Cancelled) {
        DeleteAccount(*id);
        return std::nullopt;
    }
    context.Succeeded(edited.status());
    return *id;
}
