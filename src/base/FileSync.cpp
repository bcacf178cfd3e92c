/*
 * Flushes files to disk by an fsync through a descriptor of its own, an fsync through a descriptor
 * the process already holds (found in /proc/self/fd by device and inode), or one syncfs for a
 * whole file system. SyncHeldFile tries a held descriptor first and then falls back to one of the
 * other two. SyncsWholeFileSystem and FileSystemSyncPays tell a caller whether one syncfs is
 * dependable and cheap enough.
 */
#include "base/FileSync.h"

#include "base/SystemError.h"
#include "base/UniqueFd.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QVersionNumber>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Other programs' unwritten data a whole-file-system sync may wait for: a fraction of a second of any disk.
constexpr qint64 kOtherUnwrittenLimit = 16 * 1024 * 1024;

// A "Name:   123 kB" line of /proc/meminfo in bytes; -1 when it is missing.
qint64 meminfoBytes(QByteArrayView meminfo, QByteArrayView name)
{
    // A last line without a line feed ends at the text's end, and the colon check keeps "Dirty"
    // from matching a longer name that starts with it. Example: "Dirty:   123 kB" gives 123 × 1024
    // = 125952 bytes.
    for (qsizetype start = 0; start < meminfo.size();) {
        qsizetype end = meminfo.indexOf('\n', start);
        if (end < 0)
            end = meminfo.size();
        const QByteArrayView line = meminfo.sliced(start, end - start);
        if (line.startsWith(name) && line.size() > name.size() && line[name.size()] == ':') {
            const QByteArrayView value = line.sliced(name.size() + 1).trimmed();
            if (!value.endsWith("kB"))
                return -1;
            bool ok = false;
            const qint64 kb = value.chopped(2).trimmed().toLongLong(&ok);
            return ok ? kb * 1024 : -1;
        }
        start = end + 1;
    }
    return -1;
}

// From Linux 5.17 on, syncfs also reports a failure of the file system's own sync step (5.8 brought the
// data's write errors).
bool syncfsReportsErrors()
{
    // Worked out once per process. QVersionNumber takes only the leading numbers of a release with
    // a suffix, so 5.16.2 stays below 5.17, and a failed uname counts as no.
    static const bool reports = [] {
        struct utsname names {};
        if (::uname(&names) != 0)
            return false;
        return QVersionNumber::fromString(QLatin1StringView(names.release)) >= QVersionNumber(5, 17);
    }();
    return reports;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool holdsFile(int fd, const struct stat& file)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && sameFile(info, file);
}

struct FolderCloser
{
    void operator()(DIR* folder) const { ::closedir(folder); }
};

enum class HeldSync { Synced, Failed, NoneHeld, Unknown };

// An fsync through a descriptor this process holds on the file. Another thread may close that descriptor
// meanwhile and the number be given to another file; the descriptor is checked again after the sync, and
// a descriptor that changed its file does not count.
HeldSync syncThroughHeldDescriptor(const struct stat& file, int* error)
{
    const std::unique_ptr<DIR, FolderCloser> folder(::opendir("/proc/self/fd"));
    if (!folder)
        return HeldSync::Unknown;
    const int own = ::dirfd(folder.get());
    while (const dirent* entry = ::readdir(folder.get())) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // The listing's own descriptor appears in it and is skipped, and "." and ".." fail the
        // number parse.
        if (end == entry->d_name || *end != '\0' || fd == own || !holdsFile(int(fd), file))
            continue;
        const bool synced = ::fsync(int(fd)) == 0;
        // Kept before the second fstat, which may overwrite errno.
        const int failure = errno;
        if (!holdsFile(int(fd), file))
            continue;
        if (synced)
            return HeldSync::Synced;
        *error = failure;
        return HeldSync::Failed;
    }
    return HeldSync::NoneHeld;
}

} // namespace

Status SyncHeldFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat file {};
    if (::stat(name.constData(), &file) != 0)
        return Status::failure(SystemErrorText(path, errno));
    int error = 0;
    // NoneHeld leaves no lock to lose, so a descriptor of its own may be opened. Unknown syncs
    // through the folder's descriptor, not the file's, so closing it drops no lock on the file.
    switch (syncThroughHeldDescriptor(file, &error)) {
    case HeldSync::Synced:
        return Status::success();
    case HeldSync::Failed:
        return Status::failure(SystemErrorText(path, error));
    case HeldSync::NoneHeld:
        return SyncPath(path);
    case HeldSync::Unknown:
        break;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return Status::failure(SystemErrorText(path, errno));
    return SyncFileSystem(fd.get());
}

Status SyncPath(const QString& path)
{
    // O_NONBLOCK keeps a FIFO in the path's place from waiting for a writer, and a folder opens
    // read-only too. errno comes from open, or from fsync when open worked.
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid() || ::fsync(fd.get()) != 0)
        return Status::failure(SystemErrorText(path, errno));
    return Status::success();
}

Status SyncFileSystem(int fd)
{
    if (::syncfs(fd) != 0)
        return Status::failure(SystemErrorText(QStringLiteral("syncfs"), errno));
    return Status::success();
}

bool SyncsWholeFileSystem(int fd)
{
    struct statfs info;
    if (!syncfsReportsErrors() || ::fstatfs(fd, &info) != 0)
        return false;
    // f_type's signedness varies between architectures, hence the cast. ext2 and ext3 report the
    // same magic as ext4.
    switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

bool FileSystemSyncPays(QByteArrayView meminfo, qint64 bytes)
{
    const qint64 dirty = meminfoBytes(meminfo, "Dirty");
    const qint64 writeback = meminfoBytes(meminfo, "Writeback");
    // A figure that cannot be read answers no. Example: for 4 MiB of files the limit is 20 MiB, so
    // Dirty 12 MiB plus Writeback 2 MiB pays and 30 MiB does not.
    return dirty >= 0 && writeback >= 0 && dirty + writeback <= bytes + kOtherUnwrittenLimit;
}

bool FileSystemSyncPays(qint64 bytes)
{
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // At most 16384 bytes are read, and a figure beyond them counts as missing. A file that cannot
    // be opened answers no.
    return FileSystemSyncPays(meminfo.read(16384), bytes);
}
