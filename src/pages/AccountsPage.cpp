/*
 * Builds the accounts page as HTML by filling the accounts template's placeholders with language
 * texts and one table row per account. Each row carries commands that point back at that account's
 * id.
 */
#include "pages/AccountsPage.h"

#include "base/LanguageTexts.h"
#include "pages/PageLinks.h"
#include "pages/PagePlaceholders.h"
#include "pages/PageTemplates.h"
#include "store/TaggedText.h"

QString ServerTypeText(int serverType)
{
    // Types 0 to 4 map onto consecutive language texts, so type 2 gives lang(94). Any other value
    // gives an empty cell.
    return serverType >= 0 && serverType <= 4 ? lang(92 + serverType) : QString();
}

QString BuildAccountRows(const std::vector<AccountEntry>& accounts)
{
    if (accounts.empty())
        return EmptyListRow();
    QString rows;
    for (const AccountEntry& account : accounts) {
        const QString edit = QStringLiteral("editaccount");
        // The address is escaped before it becomes the link text. The same editaccount command
        // backs both the link and the edit button.
        rows += QStringLiteral("<tr><td>") + CommandLinkTo(edit, account.id, XmlEscape(account.email))
                + QStringLiteral("</td><td>") + XmlEscape(account.server) + QStringLiteral("</td><td>")
                + ServerTypeText(account.serverType) + QStringLiteral("</td><td>")
                + CommandButton(edit, account.id, lang(84)) + QStringLiteral("&nbsp; ")
                + CommandButton(QStringLiteral("deleteaccount"), account.id, lang(85))
                + QStringLiteral("</td></tr>\n");
    }
    return rows;
}

QString BuildAccountsPage(const std::vector<AccountEntry>& accounts)
{
    const PageValues page = {
        {QStringLiteral("ACCOUNTS"), lang(82)},
        {QStringLiteral("ADDACCOUNT"), lang(83)},
        {QStringLiteral("ACCOUNTS1"), lang(86)},
        {QStringLiteral("ACCOUNTS2"), lang(87)},
        {QStringLiteral("ACCOUNTS3"), lang(88)},
        {QStringLiteral("ACCOUNTS4"), lang(90)},
        {QStringLiteral("LISTACCOUNTS"), BuildAccountRows(accounts)},
    };
    return FillPlaceholders(LoadTextTemplate(PageTemplates::kAccounts), page);
}
