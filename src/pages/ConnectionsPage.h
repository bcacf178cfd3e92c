#pragma once

#include "store/AccountRecords.h"
#include "store/ConnectionRecords.h"

#include <QString>

#include <vector>

struct SettingsValues;

// The connections page: title, timer line, the page-wide buttons, one row per connection (name linked to
// its editor, account, state, buttons) and, while SHOWCONHELP is on, the help box.
QString BuildConnectionsPage(const SettingsValues& values, const std::vector<ConnectionEntry>& connections,
                             const std::vector<AccountEntry>& accounts);

// The rows alone; the empty-list row when there are no connections. accounts are every account, of
// every type; a connection whose account is not among them (or has no address) shows text 166 in red.
QString BuildConnectionRows(const std::vector<ConnectionEntry>& connections, const std::vector<AccountEntry>& accounts);
