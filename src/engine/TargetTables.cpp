/*
 * Lists the tables of a target for the user to pick from, and finds the entry to preselect for a
 * stored table name. For an SQLite database, the file's catalogue is read first, so that a file
 * that is not a database fails with the driver's message. Only then is the driver asked for its
 * table list. Excel names are filtered to sheets, and each row is read until fetch reports no more
 * rows.
 */
#include "engine/TargetTables.h"

#include "db/OdbcStatement.h"
#include "engine/TargetSettings.h"

namespace {

bool isExcelWorkbook(const QString& connectString)
{
    return connectString.toUpper().contains(QLatin1String("*.XLS"));
}

// The SQLite driver lists no table, and reports nothing, for a file that is no database: a read of the
// file's own catalogue gives the driver's words for it.
Status readSqliteCatalogue(OdbcConnection& connection)
{
    if (connection.dbmsName().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        return Status::success();
    OdbcStatement statement(connection);
    // A file that is not a database fails here, and the driver's text is returned as the failure.
    if (const Status read = statement.execute(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")); !read)
        return read;
    const Result<bool> row = statement.fetch();
    statement.closeCursor();
    // The count itself is not used; only whether the fetch failed matters.
    return row.status();
}

}  // namespace

Result<QStringList> ReadTargetTables(OdbcConnection& connection, const QString& connectString)
{
    if (const Status read = readSqliteCatalogue(connection); !read)
        return read;
    const bool excel = isExcelWorkbook(connectString);
    // Without blanks: the SQLite driver takes no type after ", ".
    QString types = QStringLiteral("'VIEW','TABLE','ALIAS','SYNONYM'");
    if (excel)
        types += QStringLiteral(",'SYSTEM TABLE'");
    OdbcStatement statement(connection);
    if (const Status listed = statement.tables({}, {}, {}, types); !listed)
        return listed;
    QStringList tables;
    for (;;) {
        const Result<bool> row = statement.fetch();
        if (!row)
            return Status::failure(row.error());
        if (!row.value())
            return tables;
        const Result<QString> name = statement.text(3);  // TABLE_NAME
        if (!name)
            return Status::failure(name.error());
        // Example: "Sheet1$" is kept, while a workbook entry without "$", such as a named range
        // "Prices", is dropped.
        if (!excel || name.value().contains(QLatin1Char('$')))
            tables << name.value();
    }
}

Result<QStringList> ReadTargetTables(const QString& connectString, OdbcConnectOptions options)
{
    OdbcConnection connection;
    // The options are a copy, so setting read-only here leaves the caller's options untouched.
    options.readOnly = true;
    if (const Status opened = OpenTargetConnection(connection, connectString, options); !opened)
        return opened;
    return ReadTargetTables(connection, connectString);
}

int PreselectedTable(const QStringList& tables, const QString& stored)
{
    if (stored.isEmpty())
        return -1;
    // An exact, case-sensitive match wins over an earlier prefix match. With {"Orders", "Order"}
    // and a stored "Order", the result is 1, not 0.
    if (const qsizetype exact = tables.indexOf(stored); exact >= 0)
        return int(exact);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        // Reached only when there is no exact match. For example, a stored "order" selects
        // "ORDERS" at index 0.
        if (tables.at(i).startsWith(stored, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}
