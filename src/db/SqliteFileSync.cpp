/*
 * Finds an SQLite database's file, from a connection string or by asking the open connection, and
 * flushes that file, its write-ahead log and its folder to disk. SyncSqliteDatabase() feeds
 * SqliteDatabasePath() into SyncSqliteFile().
 */
#include "db/SqliteFileSync.h"

#include "base/FileSync.h"
#include "db/ConnectString.h"
#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"

#include <QFileInfo>
#include <QUrl>

QString SqliteDatabasePath(const QString& connectString)
{
    if (!IsSqliteConnectString(connectString))
        return {};
    QString path = ConnectStringValue(connectString, QStringLiteral("Database"));
    if (!path.startsWith(QLatin1String("file:")))
        return path;
    // Strips the "file:" scheme and any query, so "file:data.db?mode=ro" becomes "data.db".
    path = path.mid(5);
    path.truncate(path.indexOf(QLatin1Char('?')) < 0 ? path.size() : path.indexOf(QLatin1Char('?')));
    // The path starts at the first slash after the authority: "///tmp/a.db" and
    // "//localhost/tmp/a.db" both give "/tmp/a.db".
    if (path.startsWith(QLatin1String("//")))  // an authority: file://localhost/path or file:///path
        path = path.mid(path.indexOf(QLatin1Char('/'), 2));
    // Percent escapes decode as UTF-8, e.g. "my%20db" gives "my db".
    return QUrl::fromPercentEncoding(path.toUtf8());
}

QString SqliteMainFile(OdbcConnection& connection)
{
    if (connection.dbmsName().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        return {};
    OdbcStatement statement(connection);
    // A failed query, a failed fetch or no row all give an empty name rather than an error.
    if (!statement.execute(QStringLiteral("SELECT file FROM pragma_database_list WHERE name = 'main'")))
        return {};
    const Result<bool> row = statement.fetch();
    const Result<QString> file = row.ok() && row.value() ? statement.text(1) : Result<QString>(QString());
    statement.closeCursor();
    return file.valueOr(QString());
}

Status SyncSqliteDatabase(const QString& connectString)
{
    return SyncSqliteFile(SqliteDatabasePath(connectString));
}

Status SyncSqliteFile(const QString& path)
{
    // An empty path, which covers other drivers, or an in-memory database has no file to flush.
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        return Status::success();
    // SQLite holds both files open with its locks: the syncs go through its own descriptors.
    if (const Status synced = SyncHeldFile(path); !synced)
        return synced;
    const QString log = path + QStringLiteral("-wal");
    if (QFileInfo::exists(log)) {
        if (const Status synced = SyncHeldFile(log); !synced)
            return synced;
    }
    // The folder is synced last so that the directory entries of both files reach the disk as
    // well.
    return SyncPath(QFileInfo(path).absolutePath());
}
