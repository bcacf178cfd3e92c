#pragma once

#include "base/Result.h"

#include <QString>

class OdbcConnection;

// The database file an SQLite connection string names ("Database=", also as a "file:" URI); empty for
// other drivers.
QString SqliteDatabasePath(const QString& connectString);

// The main database file of an open connection to SQLite, as SQLite itself names it (a connection through
// a data source name does not show it in its connection string); empty for other databases and for a
// database in memory. Read in autocommit mode, before a transaction is opened.
QString SqliteMainFile(OdbcConnection& connection);

// Flushes what an SQLite connection committed to the disk, whatever its journal mode and sync setting:
// the database file, its write-ahead log when there is one, and its folder. Nothing to do for other
// drivers, whose server makes a commit durable itself. Safe while SQLite holds the files open: see
// SyncHeldFile().
Status SyncSqliteDatabase(const QString& connectString);
// The same for the database file path.
Status SyncSqliteFile(const QString& path);
