#include "db/SqliteFileSync.h"

#include "base/FileSync.h"
#include "db/ConnectString.h"

#include <QFileInfo>
#include <QUrl>

QString SqliteDatabasePath(const QString& connectString)
{
    if (!IsSqliteConnectString(connectString))
        return {};
    QString path = ConnectStringValue(connectString, QStringLiteral("Database"));
    if (!path.startsWith(QLatin1String("file:")))
        return path;
    path = path.mid(5);
    path.truncate(path.indexOf(QLatin1Char('?')) < 0 ? path.size() : path.indexOf(QLatin1Char('?')));
    if (path.startsWith(QLatin1String("//")))  // an authority: file://localhost/path or file:///path
        path = path.mid(path.indexOf(QLatin1Char('/'), 2));
    return QUrl::fromPercentEncoding(path.toUtf8());
}

Status SyncSqliteDatabase(const QString& connectString)
{
    const QString path = SqliteDatabasePath(connectString);
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        return Status::success();
    if (const Status synced = SyncPath(path); !synced)
        return synced;
    const QString log = path + QStringLiteral("-wal");
    if (QFileInfo::exists(log)) {
        if (const Status synced = SyncPath(log); !synced)
            return synced;
    }
    return SyncPath(QFileInfo(path).absolutePath());
}
