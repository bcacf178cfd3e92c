#pragma once

#include "base/Result.h"

#include <QString>

#include <vector>

class ConfigDatabase;
ConfigDatabase& configDatabase();

// One connection as the lists show it (the light columns).
struct ConnectionEntry
{
    int id = 0;
    QString name;
    bool enabled = false;  // ENABLED non-zero
    int accountId = -1;
};

// The record operations behind the connections page. Each opens the database when it is closed and holds
// its lock throughout. Ids come from AUTOINCREMENT and are never given again after a delete, so a new
// connection never meets an old one's journal rows.

// Every connection, by name. Without a database the list is empty; a failing query is a failure.
Result<std::vector<ConnectionEntry>> ReadConnections(ConfigDatabase& db = configDatabase());

// A new row named name with the defaults of a new connection (enabled, no account, empty filter, field
// map and sample, keep old messages, no .eml copy); gives the id the database generated. The
// placeholder name is refused.
Result<int> AddConnection(const QString& name, ConfigDatabase& db = configDatabase());

// A copy of every column but ID, named text 520, a blank and the source's name; gives its id, -1 when
// the source does not exist or the copy cannot be written.
int CopyConnection(int sourceId, ConfigDatabase& db = configDatabase());

// Removes the one row; its journal rows and .eml copies stay. True also when no row has the id.
bool DeleteConnection(int id, ConfigDatabase& db = configDatabase());

// ENABLED := 1 or 0. The failure's text when the row cannot be read or written; a missing row is no
// failure.
Status SetConnectionEnabled(int id, bool enabled, ConfigDatabase& db = configDatabase());

// INT0: 1 becomes 0, anything else 1. Results as SetConnectionEnabled.
Status ToggleConnectionSaveEml(int id, ConfigDatabase& db = configDatabase());
