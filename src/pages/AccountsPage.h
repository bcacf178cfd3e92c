#pragma once

#include "store/AccountRecords.h"

#include <QString>

#include <vector>

// The accounts page: title, the new-account button and one row per account (address linked to its
// editor, server, server type, edit and delete buttons).
QString BuildAccountsPage(const std::vector<AccountEntry>& accounts);

// The rows alone; the empty-list row when there are no accounts. Addresses and servers are escaped.
QString BuildAccountRows(const std::vector<AccountEntry>& accounts);

// The text of a stored server type; empty for a value outside the five types.
QString ServerTypeText(int serverType);
