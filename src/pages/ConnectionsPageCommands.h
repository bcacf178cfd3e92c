#pragma once

class PageCommandTable;

// The commands of the connections page (addconnect to coninfoopenmanual); reportconnect is the message
// log's.
void AddConnectionsPageCommands(PageCommandTable& table);
