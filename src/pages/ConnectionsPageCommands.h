#pragma once

class PageCommandTable;

// The commands of the connections page (addconnect to coninfoopenmanual).
void AddConnectionsPageCommands(PageCommandTable& table);
