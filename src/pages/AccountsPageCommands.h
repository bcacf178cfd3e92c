#pragma once

class PageCommandTable;

// The commands of the accounts page (addaccount, editaccount, deleteaccount).
void AddAccountsPageCommands(PageCommandTable& table);
