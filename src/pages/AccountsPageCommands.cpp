/*
 * Registers the accounts page's three commands. Each handler returns the accounts page, so it is
 * rebuilt, after a change, and kSamePage when nothing changed or the user declined.
 */
#include "pages/AccountsPageCommands.h"

#include "base/LanguageTexts.h"
#include "pages/AccountEditing.h"
#include "pages/PageCommandTable.h"
#include "pages/PageContext.h"
#include "store/AccountRecords.h"

void AddAccountsPageCommands(PageCommandTable& table)
{
    PageContext& context = table.context();
    table.add(QStringLiteral("addaccount"), [&context](const CommandLink&) -> std::optional<PageRef> {
        if (AddAccountWithDialogs(context))
            return PageRef::accounts();
        return kSamePage;
    });
    table.add(QStringLiteral("editaccount"), [&context](const CommandLink& link) -> std::optional<PageRef> {
        const Result<AccountEdit> edited = EditAccountRecord(*link.id, context);
        // The status is checked first, so *edited is read only from a successful result.
        if (context.Succeeded(edited.status()) && *edited == AccountEdit::Saved)
            return PageRef::accounts();
        return kSamePage;
    });
    table.add(QStringLiteral("deleteaccount"), [&context](const CommandLink& link) -> std::optional<PageRef> {
        // DeleteAccount runs only after the user confirms.
        if (context.Ask(lang(132), lang(133), MessageIcon::Question) && DeleteAccount(*link.id))
            return PageRef::accounts();
        return kSamePage;
    });
}
