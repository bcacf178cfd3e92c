/*
 * Refreshes the column list stored for a connection from the columns its target table has now.
 * Every RefreshConnectionFields() overload ends in refreshFields(), which reads the stored fields,
 * connection string and table, opens the target when needed, describes the table, merges its
 * columns with the stored list and writes the result back only when it changed. It answers true
 * when the list was stored anew, false when there was nothing to do, and a failure when the target
 * could not be opened or described.
 */
#include "engine/ColumnSync.h"

#include "db/OdbcConnection.h"
#include "engine/EngineOptions.h"
#include "engine/TableColumns.h"
#include "engine/TargetSettings.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionFields.h"

namespace {

Result<bool> refreshFields(int connectionId, ConfigDatabase& db, OdbcConnection& target, const EngineOptions& options,
                           const LogLine& log)
{
    // A configuration database that cannot open, or a connection lacking fields, string or table,
    // counts as nothing to refresh, not as an error.
    if (!db.open())
        return false;
    const QString stored = GetConnectionFields(connectionId, db);
    const QString connect = GetConnectionOdbc(connectionId, db);
    const QString table = GetConnectionTable(connectionId, db);
    if (stored.isEmpty() || connect.isEmpty() || table.isEmpty())
        return false;
    // An open target is reused as it is; only a closed one is opened with the target options.
    if (!target.isOpen()) {
        if (const Status opened = OpenTargetConnection(target, connect, options.target); !opened)
            return opened;
    }
    const TableColumnsRead read = DescribeTargetTable(target, table);
    if (!read.selected) {
        // The kind tells a timed-out call apart from other failures for the caller.
        const ErrorKind kind = target.timedOut() ? ErrorKind::TimedOut : ErrorKind::Failed;
        target.close();  // whatever else failed (a dropped server), the table test opens afresh
        return Result<bool>::failure(read.error, kind);
    }
    const QString fields = MergeColumnsWithStored(read.columns, stored, options.fieldLocale, log);
    // An unchanged merge writes nothing and answers false.
    if (fields == stored)
        return false;
    return SetConnectionFields(connectionId, fields, db).ok();
}

}  // namespace

Result<bool> RefreshConnectionFields(const EngineOptions& options, const LogLine& log, int connectionId,
                                     ConfigDatabase& db, OdbcConnection& target)
{
    return refreshFields(connectionId, db, target, options, log);
}

Result<bool> RefreshConnectionFields(const EngineOptions& options, const LogLine& log, int connectionId,
                                     ConfigDatabase& db)
{
    // A connection of its own, so the caller's connections stay untouched; the copied options make
    // it read-only.
    OdbcConnection target;
    EngineOptions readOnly = options;
    readOnly.target.readOnly = true;  // it only describes the table
    return refreshFields(connectionId, db, target, readOnly, log);
}

Result<bool> RefreshConnectionFields(const EngineOptions& options, const LogLine& log, int connectionId)
{
    return RefreshConnectionFields(options, log, connectionId, configDatabase());
}
