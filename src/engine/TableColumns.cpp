/*
 * Reads a target table's column descriptions through ODBC and turns them into a field map merged
 * with the stored rules. ReadTableColumns opens the target read-only through ReadTargetColumns;
 * DescribeTargetTable runs a select that returns no rows and takes its result columns; columnFrom
 * copies each into a FieldColumn; MergeColumnsWithStored builds the FIELDS text.
 */
#include "engine/TableColumns.h"

#include "app/AppSettings.h"
#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"
#include "engine/FieldMap.h"
#include "engine/RecordInserter.h"
#include "engine/TargetSettings.h"

#include <algorithm>
#include <limits>

namespace {

FieldColumn columnFrom(const OdbcColumn& c)
{
    FieldColumn column;
    // Only the ODBC code 1 (nullable) counts; unknown or not nullable are both stored as 0.
    column.nullable = c.nullable == 1 ? 1 : 0;
    column.name = c.name;
    // A column size above 4294967295 is clamped to the 32-bit maximum rather than wrapped.
    column.precision = static_cast<uint32_t>(
        std::min<uint64_t>(c.columnSize, std::numeric_limits<uint32_t>::max()));
    column.scale = c.decimalDigits;
    column.sqlType = c.sqlType;
    column.autoIncrement = c.autoIncrement ? 1 : 0;
    return column;
}

}  // namespace

TableColumnsRead DescribeTargetTable(OdbcConnection& connection, const QString& table)
{
    TableColumnsRead read;
    read.opened = connection.isOpen();
    // A closed connection gives opened false with no error text.
    if (!read.opened)
        return read;
    OdbcStatement statement(connection);
    // No row is needed to describe the columns; a large table is not read.
    const QString sql = QStringLiteral("SELECT * FROM ") + QuoteIdentifier(connection.identifierQuoteChar(), table)
                        + QStringLiteral(" WHERE 1=0");
    if (const Status executed = statement.execute(sql); !executed) {
        read.error = executed.error();
        return read;
    }
    Result<std::vector<OdbcColumn>> columns = statement.columns();
    if (!columns) {
        read.error = columns.error();
        return read;
    }
    // Set only when the select and the column description both succeeded; a table with no columns
    // still counts as selected.
    read.selected = true;
    for (const OdbcColumn& c : columns.value())
        read.columns.push_back(columnFrom(c));
    return read;
}

TableColumnsRead ReadTargetColumns(const QString& connectString, const QString& table, OdbcConnectOptions options)
{
    OdbcConnection connection;
    // The options arrive by value, so forcing read-only here leaves the caller's copy as it was.
    options.readOnly = true;
    if (const Status opened = OpenTargetConnection(connection, connectString, options); !opened) {
        TableColumnsRead failed;
        failed.error = opened.error();
        return failed;
    }
    return DescribeTargetTable(connection, table);
}

QString MergeColumnsWithStored(const std::vector<FieldColumn>& columns, const QString& storedFields,
                               const FieldLocale& locale, const LogLine& log)
{
    FieldMap fresh(locale);
    for (const FieldColumn& column : columns)
        fresh.AppendColumn(column);
    fresh.MergeStored(storedFields, log);
    return fresh.Save();
}

QString ReadTableColumns(const AppSettings& settings, const QString& connectString, const QString& table,
                         const QString& storedFields)
{
    const TableColumnsRead read = ReadTargetColumns(connectString, table, TargetConnectOptions(settings));
    if (!read.opened)
        return {};
    // The empty LogLine keeps the merge's name warnings out of the log.
    return MergeColumnsWithStored(read.columns, storedFields, FieldLocale::of(settings.values().m_bGerman), {});
}
