#pragma once

class PageContext;

// The account operations that go through the window's dialogs.

// The server detection first; when it ends with OK, a new account with what it found. The new id, -1 when
// the detection was cancelled or the row could not be written.
int AddAccount(PageContext& context);

// The account dialog on the row, with its credentials decrypted; the values saved, credentials encrypted,
// after OK. True when the dialog was confirmed and saved, and when no row has the id (nothing to do);
// false when it was cancelled or the row could not be read or written.
bool EditAccountRecord(int id, PageContext& context);
