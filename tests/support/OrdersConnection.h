#pragma once

#include "store/ConfigDatabase.h"
#include "support/SqlProbe.h"
#include "tools/ConfigSeed.h"

#include <QString>

// A mail account on host:port (serverType as stored) and a connection that imports its order numbers into a
// new SQLite table in folder; the target's connection string, empty when either could not be made.
inline QString AddOrdersConnection(const QString& folder, int serverType, const QString& host, int port)
{
    const QString target = SqlProbe::sqliteConnectString(folder + "/target.db");
    if (!SqlProbe::execute(target, "CREATE TABLE orders (order_number INTEGER)").ok())
        return {};
    ConfigSeed::Account account{"orders@demo.example", serverType, host, port, "orders", "pw", 1, 0};
    ConfigSeed::Connection connection;
    connection.name = "orders";
    connection.accountId = ConfigSeed::AddAccount(configDatabase(), account).valueOr(-1);
    connection.odbc = target;
    connection.table = "orders";
    // A field with a start marker: without one a run ends before it reaches the server.
    connection.fields = {{"order_number", 1000, "Order number:", {}}};
    return ConfigSeed::AddConnection(configDatabase(), connection).ok() ? target : QString();
}
