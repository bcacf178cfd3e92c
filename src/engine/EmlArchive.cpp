#include "engine/EmlArchive.h"

#include "app/AppPaths.h"
#include "base/FileSync.h"
#include "base/SystemError.h"
#include "base/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kFileTimeEpochOffset = 116444736000000000ULL;
// More names than any number of saves within one millisecond can take.
constexpr int kMaxNameTries = 100000;

QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

Status writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Status::failure(SystemErrorText(QStringLiteral("write"), errno));
        }
        data += n;
        left -= n;
    }
    return Status::success();
}

// Makes the day folder, private to the user at every level it makes. The folder last made is known for the
// whole process (an archive is made for every message, and one folder serves a day), so it is not made
// again unless again is set; the path holds the day, so the first copy after midnight makes the next one.
bool makeDayFolder(const QString& folder, bool again)
{
    static std::mutex mutex;
    static QString known;
    std::lock_guard lock(mutex);
    if (!again && folder == known)
        return true;
    // A synced copy is only found again when the folders above it keep their entries too: the day folder's
    // and the computer folder's, which may have been made just now.
    const QString computer = QFileInfo(folder).path();
    const bool made = AppPaths::makeFolder(folder) && SyncPath(computer) && SyncPath(QFileInfo(computer).path());
    known = made ? folder : QString();
    return made;
}

// A new temporary file in the folder (made when missing), its name in temp.
Result<UniqueFd> createTemporary(const QString& folder, QByteArray& temp)
{
    for (const bool made : {false, true}) {
        if (made && !AppPaths::makeFolder(folder))
            return Result<UniqueFd>::failure(QStringLiteral("cannot make folder ") + folder);
        temp = QFile::encodeName(folder + QStringLiteral("/.eml-XXXXXX"));
        UniqueFd fd(::mkstemp(temp.data()));
        if (fd.valid())
            return fd;
        if (errno != ENOENT)
            break;
    }
    return Result<UniqueFd>::failure(SystemErrorText(QStringLiteral("mkstemp"), errno));
}

// Syncing each copy costs a cache flush of the disk per copy; one sync of their file system writes them all
// with one flush. The copies' file systems (one copy's descriptor each) when that is the better way.
std::optional<std::vector<int>> fileSystemsToSync(const std::vector<PendingEmlCopy*>& copies)
{
    if (copies.size() < 2)
        return std::nullopt;
    std::vector<int> descriptors;
    std::vector<dev_t> devices;
    qint64 bytes = 0;
    for (PendingEmlCopy* copy : copies) {
        struct stat info;
        if (copy->placed())
            continue;
        if (::fstat(copy->fileDescriptor(), &info) != 0)
            return std::nullopt;
        bytes += info.st_size;
        if (std::find(devices.begin(), devices.end(), info.st_dev) == devices.end()) {
            if (!SyncsWholeFileSystem(copy->fileDescriptor()))
                return std::nullopt;
            devices.push_back(info.st_dev);
            descriptors.push_back(copy->fileDescriptor());
        }
    }
    if (!FileSystemSyncPays(bytes))
        return std::nullopt;
    return descriptors;
}

} // namespace

EmlArchive::EmlArchive(QString root, QString computerName)
    : m_root(withSlash(std::move(root))), m_computerName(std::move(computerName))
{
}

uint64_t EmlArchive::localFileTime(const QDateTime& localNow)
{
    // The wall-clock value as it stands, like a file time taken from the local system time.
    const QDateTime wall(localNow.date(), localNow.time(), Qt::UTC);
    const int64_t ms = wall.toMSecsSinceEpoch();
    return kFileTimeEpochOffset + static_cast<uint64_t>(ms) * 10000ULL;
}

QString EmlArchive::fileTimeName(uint64_t fileTime)
{
    const auto low = static_cast<uint32_t>(fileTime & 0xFFFFFFFFULL);
    const auto high = static_cast<uint32_t>(fileTime >> 32);
    return QString::number(low, 16).toUpper() + QString::number(high, 16).toUpper();
}

QString EmlArchive::dayFolder(const QDateTime& localNow) const
{
    return m_computerName + QLatin1Char('/') + localNow.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString EmlArchive::relativePathFor(const QDateTime& localNow) const
{
    return dayFolder(localNow) + QLatin1Char('/') + fileTimeName(localFileTime(localNow)) + QStringLiteral(".eml");
}

QString EmlArchive::fullPath(const QString& relative) const
{
    return m_root + relative;
}

Result<QString> EmlArchive::reserveName(const QDateTime& localNow, const QStringList& inFlight) const
{
    if (m_root.isEmpty())
        return Result<QString>::failure(QStringLiteral("no .eml folder"));
    const QString folder = dayFolder(localNow);
    if (!makeDayFolder(m_root + folder, false) && !makeDayFolder(m_root + folder, true))
        return Result<QString>::failure(QStringLiteral("cannot make folder ") + m_root + folder);
    uint64_t fileTime = localFileTime(localNow);
    for (int attempt = 0; attempt < kMaxNameTries; ++attempt, ++fileTime) {
        const QString relative = folder + QLatin1Char('/') + fileTimeName(fileTime) + QStringLiteral(".eml");
        if (inFlight.contains(relative))
            continue;
        struct stat info;
        if (::lstat(QFile::encodeName(m_root + relative).constData(), &info) != 0 && errno == ENOENT)
            return relative;
    }
    return Result<QString>::failure(QStringLiteral("no free file name in ") + m_root + folder);
}

Result<std::unique_ptr<PendingEmlCopy>> EmlArchive::writePending(const QByteArray& bytes, const QString& relative) const
{
    using Written = Result<std::unique_ptr<PendingEmlCopy>>;
    if (m_root.isEmpty())
        return Written::failure(QStringLiteral("no .eml folder"));
    const QString full = m_root + relative;
    // The day folder reserveName() made may have been removed since.
    const QString folder = QFileInfo(full).path();
    if (!QFileInfo(folder).isDir() && !makeDayFolder(folder, true))
        return Written::failure(QStringLiteral("cannot make folder ") + folder);
    QByteArray temp;
    Result<UniqueFd> fd = createTemporary(partialFolder(m_root, m_computerName), temp);
    if (!fd)
        return Written(fd.status());
    auto copy = std::make_unique<PendingEmlCopy>(temp, QFile::encodeName(full), std::move(fd).value());
    if (const Status written = writeAll(copy->fileDescriptor(), bytes); !written)
        return Written(written);  // the copy removes its file
    return Written(std::move(copy));
}

Status EmlArchive::place(const std::vector<PendingEmlCopy*>& copies)
{
    const std::optional<std::vector<int>> fileSystems = fileSystemsToSync(copies);
    for (const int fd : fileSystems.value_or(std::vector<int>())) {
        if (const Status synced = SyncFileSystem(fd); !synced)
            return synced;
    }
    const bool together = fileSystems.has_value();
    if (!together) {
        // Every copy's data on its way to the disk before the first fsync waits for its own.
        for (PendingEmlCopy* copy : copies) {
            if (!copy->placed())
                ::sync_file_range(copy->fileDescriptor(), 0, 0, SYNC_FILE_RANGE_WRITE);
        }
    }
    QStringList folders;
    for (PendingEmlCopy* copy : copies) {
        if (const Status placed = copy->place(together); !placed)
            return Status::failure(copy->finalPath() + QStringLiteral(" (") + placed.error() + QLatin1Char(')'));
        if (!folders.contains(copy->folder()))
            folders << copy->folder();
    }
    for (const QString& folder : folders) {
        if (const Status synced = SyncPath(folder); !synced)
            return synced;
    }
    return Status::success();
}

QString EmlArchive::partialFolder(const QString& root, const QString& computerName)
{
    return withSlash(root) + computerName + QStringLiteral("/.partial");
}

Result<QString> EmlArchive::resolve(const QString& relative) const
{
    QString rel = relative.trimmed();
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));  // rows that were written with backslashes
    if (rel.isEmpty() || QDir::isAbsolutePath(rel) || m_root.isEmpty())
        return Result<QString>::failure(QStringLiteral("no .eml path"));

    const QString root = QDir::cleanPath(m_root);
    const QString full = QDir::cleanPath(root + QLatin1Char('/') + rel);
    if (!full.startsWith(root + QLatin1Char('/')))
        return Result<QString>::failure(QStringLiteral(".eml path outside the .eml folder: ") + relative);

    // An existing file must also stay inside once links are followed.
    const QFileInfo info(full);
    if (info.exists()) {
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        const QString realFull = info.canonicalFilePath();
        if (realRoot.isEmpty() || !realFull.startsWith(realRoot + QLatin1Char('/')))
            return Result<QString>::failure(QStringLiteral(".eml path outside the .eml folder: ") + relative);
    }
    return full;
}
