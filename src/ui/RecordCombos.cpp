/*
 * Fills combo boxes with accounts and connections from the store, each item's data being its id. A
 * read error is shown in a message box and adds nothing. ChooseSingleEntry selects the only real
 * entry when nothing or the prompt is current.
 */
#include "ui/RecordCombos.h"

#include "base/LanguageTexts.h"
#include "store/AccountRecords.h"
#include "store/ConnectionRecords.h"
#include "ui/WidgetMessageBox.h"

#include <QComboBox>

void FillAccountCombo(QComboBox& combo)
{
    // Only the account combo is cleared first. The connection combo is appended to, so items
    // already in it stay.
    combo.clear();
    const auto accounts = ReadAccounts(AccountList::All);
    if (!accounts) {
        WidgetMessageBox::show(nullptr, accounts.error(), QString(), MessageIcon::Stop);
        return;
    }
    for (const AccountEntry& account : accounts.value())
        combo.addItem(lang(20) + QLatin1Char(' ') + account.email, account.id);
}

void FillConnectionCombo(QComboBox& combo)
{
    const auto connections = ReadConnections();
    if (!connections) {
        WidgetMessageBox::show(nullptr, connections.error(), QString(), MessageIcon::Stop);
        return;
    }
    for (const ConnectionEntry& connection : connections.value())
        combo.addItem(connection.name, connection.id);
}

void ChooseSingleEntry(QComboBox& combo)
{
    const QVariant prompt(-1);
    // A combo of prompt (data -1) and entry A, with the prompt current, gets A selected. With a
    // second entry B, it is left as it is.
    if (combo.currentIndex() >= 0 && combo.currentData() != prompt)
        return;
    int single = -1;
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemData(i) == prompt)
            continue;
        if (single >= 0)
            return;
        single = i;
    }
    if (single >= 0)
        combo.setCurrentIndex(single);
}
