/*
 * Opens a new ODBC connection for each call and runs one statement on it. The row readers share
 * forEachRow, which executes the query and fetches until no row is left, handing the positioned
 * statement to a per-row callback. rows turns every column into text and byteColumn keeps column 1
 * as bytes. scalar builds on rows and turns any failure into -1, and refuseUpdates installs a
 * SQLite trigger through execute.
 */
#include "support/SqlProbe.h"

#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"

#include <functional>

namespace SqlProbe {

Status execute(const QString& connectString, const QString& sql)
{
    OdbcConnection connection;
    if (Status opened = connection.open(connectString); !opened)
        return opened;
    return connection.execute(sql);
}

namespace {

// Runs the query and hands each row's statement to take; stops at the first failure.
Status forEachRow(const QString& connectString, const QString& sql, const std::function<Status(OdbcStatement&)>& take)
{
    OdbcConnection connection;
    if (Status opened = connection.open(connectString); !opened)
        return opened;
    OdbcStatement statement(connection);
    if (Status executed = statement.execute(sql); !executed)
        return executed;
    // fetch gives a failed status on error, false when no row is left and true when the statement
    // stands on a new row, so an empty result succeeds after one fetch.
    for (;;) {
        const Result<bool> more = statement.fetch();
        if (!more)
            return more.status();
        if (!more.value())
            return Status::success();
        if (Status taken = take(statement); !taken)
            return taken;
    }
}

}  // namespace

Status refuseUpdates(const QString& connectString, const QString& table, const QString& reason)
{
    // For table mail this runs CREATE TRIGGER refuse_mail BEFORE UPDATE ON mail BEGIN SELECT
    // RAISE(ABORT, '<reason>'); END; the trigger name comes from the table, so a second call for
    // the same table fails on the existing name.
    return execute(connectString, "CREATE TRIGGER refuse_" + table + " BEFORE UPDATE ON " + table
                                      + " BEGIN SELECT RAISE(ABORT, '" + reason + "'); END");
}

Result<QList<QStringList>> rows(const QString& connectString, const QString& sql)
{
    QList<QStringList> result;
    const Status read = forEachRow(connectString, sql, [&](OdbcStatement& statement) {
        const Result<int> count = statement.columnCount();
        if (!count)
            return count.status();
        QStringList row;
        // Columns are numbered from 1; a column whose text cannot be read becomes the empty string
        // and does not stop the row.
        for (int column = 1; column <= count.value(); ++column)
            row << statement.text(column).valueOr(QString());
        result << row;
        return Status::success();
    });
    if (!read)
        return read;
    return result;
}

Result<QList<QByteArray>> byteColumn(const QString& connectString, const QString& sql)
{
    QList<QByteArray> result;
    const Status read = forEachRow(connectString, sql, [&](OdbcStatement& statement) {
        // Only column 1 is read; a failed read stops the walk and the whole call fails.
        const Result<QByteArray> value = statement.bytes(1);
        if (!value)
            return value.status();
        result << value.value();
        return Status::success();
    });
    if (!read)
        return read;
    return result;
}

long long scalar(const QString& connectString, const QString& sql)
{
    const auto result = rows(connectString, sql);
    // No row, a row without columns, a failed query or a first value that is not a number all give
    // -1, so a stored -1 reads the same as a failure.
    if (!result || result->isEmpty() || result->first().isEmpty())
        return -1;
    bool ok = false;
    const long long value = result->first().first().toLongLong(&ok);
    return ok ? value : -1;
}

QString sqliteConnectString(const QString& path)
{
    // For /tmp/a.db this gives DRIVER={SQLite3};Database=/tmp/a.db, with the path put in without
    // quotes.
    return QStringLiteral("DRIVER={SQLite3};Database=%1").arg(path);
}

}  // namespace SqlProbe
