#pragma once

#include "base/Result.h"

#include <QByteArrayView>
#include <QString>

// Flushes a file or a folder (its entries) to the disk: an fsync through a descriptor of its own. Not for a
// file the process may hold open with locks (an SQLite database): see SyncHeldFile().
Status SyncPath(const QString& path);

// Flushes a file that this process may hold open and locked elsewhere (an SQLite database or its
// write-ahead log). POSIX record locks belong to a process and a file, and closing any descriptor of the
// file drops all of them, so the sync goes through a descriptor the process already holds on the file,
// found by device and inode. Only a file the process holds no descriptor of (and so no lock on) gets a
// descriptor of its own; without /proc to tell, the whole file system is synced instead.
Status SyncHeldFile(const QString& path);

// Flushes every file on the file system that holds fd, with one cache flush for all of them (syncfs).
Status SyncFileSystem(int fd);

// Whether SyncFileSystem() through fd is sure to put fd's file system on its disk and to report its write
// errors: a local disk file system (ext2-4, XFS, Btrfs, F2FS) on Linux 5.17 or later. FUSE and network
// file systems may leave their data with their server, and older kernels may drop some errors.
bool SyncsWholeFileSystem(int fd);

// Whether one SyncFileSystem() is the better way to flush files of `bytes` bytes in all, given the
// system's memory figures (the text of /proc/meminfo): only while the system holds little other unwritten
// data, which that sync would wait for too.
bool FileSystemSyncPays(QByteArrayView meminfo, qint64 bytes);
// The same, for this system now.
bool FileSystemSyncPays(qint64 bytes);
