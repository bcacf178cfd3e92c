#pragma once

#include <QString>

#include <sys/types.h>

// POSIX record locks as another process sees them: a child process asks F_GETLK for a write lock on the
// whole file. The process holding a lock that conflicts with it; 0 when nobody holds one, -1 when the file
// cannot be probed.
pid_t LockHolder(const QString& path);

// Whether this process holds what an open SQLite connection in WAL mode holds: its shared lock on the
// database file and its lock on the -shm file. Without them another process takes the database for
// unused, checkpoints it and removes the -wal and -shm files under this one.
bool HoldsSqliteLocks(const QString& databasePath);
