#pragma once

#include "base/Result.h"

#include <optional>

class PageContext;

// The account dialog on an account row and the adding of a new account, shared by the accounts page
// and the connection's account dialog.

enum class AccountEdit { Saved, Cancelled };

// The account dialog on the row, with its credentials decrypted; the values saved, credentials encrypted,
// after OK. Saved also when no row has the id (nothing to do); a row that cannot be read or written is
// a failure with its text.
Result<AccountEdit> EditAccountRecord(int id, PageContext& context);

// The server detection first; when it ends with OK, a new account with what it found, then the account
// dialog on it. Gives the id of the account now in the list. A cancelled dialog leaves no half-made
// account behind (none is given); one that could not be saved stays, its failure shown, so the list
// shows what is there.
std::optional<int> AddAccountWithDialogs(PageContext& context);
