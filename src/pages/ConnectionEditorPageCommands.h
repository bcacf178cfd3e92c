#pragma once

class PageCommandTable;

// The commands of a connection's editor page, all on the current connection: close, copy, delete,
// export, enable and disable, the name, account and filter, IMAP folder and old-message dialogs, the
// command-line help and the .eml switch.
void AddConnectionEditorPageCommands(PageCommandTable& table);
