#include "engine/ColumnSync.h"

#include "db/OdbcConnection.h"
#include "engine/TableColumns.h"
#include "engine/TargetSettings.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"

namespace {

bool refreshFields(int connectionId, ConfigDatabase& db, OdbcConnection& target, const OdbcConnectOptions& options)
{
    if (!db.open())
        return false;
    const QString stored = GetConnectionFields(connectionId, db);
    const QString connect = GetConnectionOdbc(connectionId, db);
    const QString table = GetConnectionTable(connectionId, db);
    if (stored.isEmpty() || connect.isEmpty() || table.isEmpty())
        return false;
    if (!target.isOpen() && !OpenTargetConnection(target, connect, options))
        return false;
    const TableColumnsRead read = DescribeTargetTable(target, table);
    if (!read.selected) {
        target.close();  // whatever failed (a deadline, a dropped server), the table test opens afresh
        return false;
    }
    const QString fields = MergeColumnsWithStored(read.columns, stored);
    if (fields == stored)
        return false;
    SetConnectionFields(connectionId, fields, db);
    return true;
}

}  // namespace

bool RefreshConnectionFields(const AppSettings& settings, int connectionId, ConfigDatabase& db, OdbcConnection& target)
{
    return refreshFields(connectionId, db, target, TargetConnectOptions(settings));
}

bool RefreshConnectionFields(const AppSettings& settings, int connectionId, ConfigDatabase& db)
{
    OdbcConnection target;
    OdbcConnectOptions options = TargetConnectOptions(settings);
    options.readOnly = true;  // it only describes the table
    return refreshFields(connectionId, db, target, options);
}

bool RefreshConnectionFields(const AppSettings& settings, int connectionId)
{
    return RefreshConnectionFields(settings, connectionId, configDatabase());
}
