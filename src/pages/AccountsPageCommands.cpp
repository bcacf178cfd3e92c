#include "pages/AccountsPageCommands.h"

#include "base/LanguageTexts.h"
#include "pages/PageCommandTable.h"
#include "pages/PageContext.h"
#include "store/AccountRecords.h"

namespace {

enum class Edit { Saved, Cancelled };

// The account dialog on the row, with its credentials decrypted; the values saved, credentials encrypted,
// after OK. Saved also when no row has the id (nothing to do); a row that cannot be read or written is
// a failure with its text.
Result<Edit> EditAccountRecord(int id, PageContext& context)
{
    const Result<std::optional<AccountSettings>> read = ReadAccountSettings(id);
    if (!read)
        return read.status();
    if (!read.value())
        return Edit::Saved;
    const std::optional<AccountSettings> edited = context.EditAccount(*read.value());
    if (!edited)
        return Edit::Cancelled;
    if (const Status saved = SaveAccountSettings(id, *edited); !saved)
        return saved;
    return Edit::Saved;
}

// The server detection first; when it ends with OK, a new account with what it found, then the account
// dialog on it. A cancelled dialog leaves no half-made account behind; one that could not be saved
// stays, so the list shows what is there.
std::optional<PageRef> AddAccount(PageContext& context)
{
    const std::optional<NewAccount> detected = context.DetectIncomingMailServer();
    if (!detected)
        return kSamePage;
    const Result<int> id = InsertAccount(*detected);
    if (!context.Succeeded(id.status()))
        return kSamePage;
    const Result<Edit> edited = EditAccountRecord(*id, context);
    if (edited && *edited == Edit::Cancelled) {
        DeleteAccount(*id);
        return kSamePage;
    }
    context.Succeeded(edited.status());
    return PageRef::accounts();
}

}  // namespace

void AddAccountsPageCommands(PageCommandTable& table)
{
    PageContext& context = table.context();
    table.add(QStringLiteral("addaccount"), [&context](const CommandLink&) { return AddAccount(context); });
    table.add(QStringLiteral("editaccount"), [&context](const CommandLink& link) -> std::optional<PageRef> {
        const Result<Edit> edited = EditAccountRecord(*link.id, context);
        if (context.Succeeded(edited.status()) && *edited == Edit::Saved)
            return PageRef::accounts();
        return kSamePage;
    });
    table.add(QStringLiteral("deleteaccount"), [&context](const CommandLink& link) -> std::optional<PageRef> {
        if (context.Ask(lang(132), lang(133), MessageIcon::Question) && DeleteAccount(*link.id))
            return PageRef::accounts();
        return kSamePage;
    });
}
