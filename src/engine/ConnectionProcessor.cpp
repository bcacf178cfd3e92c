#include "engine/ConnectionProcessor.h"

#include "base/LanguageTexts.h"
#include "db/ConnectString.h"
#include "db/OdbcStatement.h"
#include "engine/ColumnSync.h"
#include "engine/ImapRun.h"
#include "engine/Pop3Run.h"
#include "engine/RunContext.h"
#include "engine/TargetSettings.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/MessageTextHelpers.h"

#include <QFileInfo>

namespace {

// The SQLite driver says only "connect failed" for a database file that is not there.
QString missingFileNote(const QString& connectString)
{
    const QString path = ConnectStringValue(connectString, QStringLiteral("Database"));
    if (!IsSqliteConnectString(connectString) || path.isEmpty() || path.startsWith(QLatin1String("file:"))
        || QFileInfo::exists(path))
        return {};
    return QStringLiteral(" (the database file does not exist: ") + path + QLatin1Char(')');
}

void logWithError(const RunContext& run, int slot, const QString& error)
{
    run.log(lang(slot) + ' ' + FlattenWhitespace(error));
}

// Whether the row was read. A missing row ends the connection quietly; one that cannot be read is a
// failure of the run, with its line.
bool readRow(RunContext& run, ConfigRecordset& row, int id, int failedSlot)
{
    const Result<bool> read = row.TryReadById(id);
    if (!read) {
        run.markConnectionFailed();
        logWithError(run, failedSlot, read.error());
        return false;
    }
    return *read;
}

}  // namespace

bool TestTargetTable(const RunContext& run, const TargetSettings& target, OdbcConnection& database)
{
    if (!database.isOpen()) {
        const Status opened = OpenTargetConnection(database, target.connectString, run.options().target);
        if (!opened) {
            logWithError(run, 1440, opened.error() + missingFileNote(target.connectString));
            if (target.connectString.contains(QLatin1String("Excel")) || target.connectString.contains(QLatin1String("Access")))
                run.log(lang(1442));
            return false;
        }
    }
    OdbcStatement statement(database);
    // Describing the table is enough; a large target is not read.
    const Status selected = statement.execute(QStringLiteral("SELECT * FROM ") + database.quoteIdentifier(target.table)
                                              + QStringLiteral(" WHERE 1=0"));
    if (!selected)
        logWithError(run, 1440, selected.error());
    return selected.ok();
}

void ProcessConnection(RunContext& run, int connectionId)
{
    // One login to the target serves the column sync, the table test and the import.
    OdbcConnection targetDatabase;
    const Result<bool> refreshed =
        RefreshConnectionFields(run.options(), run.logger(), connectionId, configDatabase(), targetDatabase);
    if (!OpenConfigDatabase()) {
        run.markConnectionFailed();
        return;
    }

    CTAVROLIN_CONNECTS connection(configDatabase());
    if (!readRow(run, connection, connectionId, 1486))
        return;

    run.log(lang(1402) + ' ' + connection.m_NAME);
    if (connection.m_ENABLED != 1) {
        run.log(lang(1441));
        return;
    }
    run.log(lang(connection.keepsEmlCopy() ? 1446 : 1447));
    if (connection.m_ACCOUNTID == -1) {
        run.log(lang(1444));
        return;
    }
    if (connection.m_TABLE.isEmpty()) {
        run.log(lang(1445));
        return;
    }

    CTAVROLIN_ACCOUNTS account(configDatabase());
    if (!readRow(run, account, connection.m_ACCOUNTID, 1487))
        return;

    // Read once for the whole run: the target test and every message use the same settings.
    const TargetSettings target = TargetSettings::of(connection, run.options().fieldLocale, run.logger());
    // One deadline bounds the opening of the target: one that the column sync waited for in vain is not
    // tested again. Other failures of the sync are left to the table test to explain.
    if (!refreshed && refreshed.kind() == ErrorKind::TimedOut) {
        run.markConnectionFailed();
        logWithError(run, 1440, refreshed.error());
        return;
    }
    if (!TestTargetTable(run, target, targetDatabase)) {
        run.markConnectionFailed();
        return;
    }
    if (!account.isMailAccount())
        return;
    const std::optional<ServerType> type = account.serverType();
    if (!type)
        return;
    if (isImap(*type))
        RunImapConnection(run, connection, account, target, std::move(targetDatabase));
    else if (isPop3(*type))
        RunPop3Connection(run, connection, account, target, std::move(targetDatabase));
}
