#include "support/SqlProbe.h"

#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"

namespace SqlProbe {

Status execute(const QString& connectString, const QString& sql)
{
    OdbcConnection connection;
    if (Status opened = connection.open(connectString); !opened)
        return opened;
    return connection.execute(sql);
}

Result<QList<QStringList>> rows(const QString& connectString, const QString& sql)
{
    OdbcConnection connection;
    if (Status opened = connection.open(connectString); !opened)
        return opened;
    OdbcStatement statement(connection);
    if (Status executed = statement.execute(sql); !executed)
        return executed;
    const Result<int> count = statement.columnCount();
    if (!count)
        return count.status();
    QList<QStringList> result;
    for (;;) {
        const Result<bool> more = statement.fetch();
        if (!more)
            return more.status();
        if (!more.value())
            break;
        QStringList row;
        for (int column = 1; column <= count.value(); ++column)
            row << statement.text(column).valueOr(QString());
        result << row;
    }
    return result;
}

Result<QList<QByteArray>> byteColumn(const QString& connectString, const QString& sql)
{
    OdbcConnection connection;
    if (Status opened = connection.open(connectString); !opened)
        return opened;
    OdbcStatement statement(connection);
    if (Status executed = statement.execute(sql); !executed)
        return executed;
    QList<QByteArray> result;
    for (;;) {
        const Result<bool> more = statement.fetch();
        if (!more)
            return more.status();
        if (!more.value())
            break;
        const Result<QByteArray> value = statement.bytes(1);
        if (!value)
            return value.status();
        result << value.value();
    }
    return result;
}

long long scalar(const QString& connectString, const QString& sql)
{
    const auto result = rows(connectString, sql);
    if (!result || result->isEmpty() || result->first().isEmpty())
        return -1;
    bool ok = false;
    const long long value = result->first().first().toLongLong(&ok);
    return ok ? value : -1;
}

QString sqliteConnectString(const QString& path)
{
    return QStringLiteral("DRIVER={SQLite3};Database=%1").arg(path);
}

}  // namespace SqlProbe
