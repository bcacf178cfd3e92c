/*
 * Holds a per-user lock by opening a file and taking an exclusive, non-blocking flock on it. The
 * object owns the descriptor and a move hands it over, so only one object unlocks and closes it.
 * acquire and acquireInFolder only build the path and share acquirePath.
 */
#include "app/InstanceLock.h"

#include "app/AppPaths.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

InstanceLock InstanceLock::acquire(const QString& name)
{
    return acquirePath(AppPaths::runtimeDir() + name + QStringLiteral(".lock"), nullptr);
}

InstanceLock InstanceLock::acquireInFolder(const QString& folder, QString* error)
{
    return acquirePath(AppPaths::withSeparator(folder) + QLatin1String(kDataFolderLock), error);
}

InstanceLock InstanceLock::acquirePath(const QString& path, QString* error)
{
    // O_NOFOLLOW refuses a symbolic link at the lock path, and mode 0600 applies only when the
    // file is created. O_CLOEXEC keeps the descriptor out of started programs, so a child cannot
    // keep the lock alive.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close, which may change it.
        const int failure = errno;
        ::close(fd);
        if (error)
            *error = failure == EWOULDBLOCK ? QString() : path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(failure));
        return {};
    }
    return InstanceLock(fd);
}

void InstanceLock::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}
