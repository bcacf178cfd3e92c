#include "engine/ColumnSync.h"

#include "engine/TableColumns.h"
#include "engine/TargetSettings.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"

bool RefreshConnectionFields(const AppSettings& settings, int connectionId, ConfigDatabase& db)
{
    if (!db.open())
        return false;
    const QString stored = GetConnectionFields(connectionId, db);
    const QString connect = GetConnectionOdbc(connectionId, db);
    const QString table = GetConnectionTable(connectionId, db);
    if (stored.isEmpty() || connect.isEmpty() || table.isEmpty())
        return false;
    const TableColumnsRead read = ReadTargetColumns(connect, table, TargetConnectOptions(settings));
    if (!read.opened || !read.selected)
        return false;
    const QString fields = MergeColumnsWithStored(read.columns, stored);
    if (fields == stored)
        return false;
    SetConnectionFields(connectionId, fields, db);
    return true;
}

bool RefreshConnectionFields(const AppSettings& settings, int connectionId)
{
    return RefreshConnectionFields(settings, connectionId, configDatabase());
}
