#include "ui/RecordCombos.h"

#include "base/LanguageTexts.h"
#include "store/AccountRecords.h"
#include "store/ConnectionRecords.h"
#include "ui/WidgetMessageBox.h"

#include <QComboBox>

void FillAccountCombo(QComboBox& combo)
{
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
