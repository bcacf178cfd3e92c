#pragma once

#include "base/Result.h"

#include <QString>

// The database file an SQLite connection string names ("Database=", also as a "file:" URI); empty for
// other drivers.
QString SqliteDatabasePath(const QString& connectString);

// Flushes what an SQLite connection committed to the disk, whatever its journal mode and sync setting:
// the database file, its write-ahead log when there is one, and its folder. Nothing to do for other
// drivers, whose server makes a commit durable itself.
Status SyncSqliteDatabase(const QString& connectString);
