/*
 * Reports which process holds a POSIX record lock on a file by probing from a forked child. A
 * process's own locks never conflict with its requests, so only another process can see them. The
 * child writes the pid it finds into a pipe, and the parent reads it and reaps the child.
 */
#include "support/FileLocks.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

pid_t LockHolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int pipeFds[2];
    // O_CLOEXEC keeps the pipe out of any program that another thread starts meanwhile.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls here: the test process has threads.
        pid_t holder = -1;
        const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0)
            holder = probe.l_type == F_UNLCK ? 0 : probe.l_pid;
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &holder, sizeof holder);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    pid_t holder = -1;
    // A failed fork or a short read, for example when the child died before writing, gives -1.
    if (child < 0 || ::read(pipeFds[0], &holder, sizeof holder) != ssize_t(sizeof holder))
        holder = -1;
    ::close(pipeFds[0]);
    if (child > 0) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return holder;
}

bool HoldsSqliteLocks(const QString& databasePath)
{
    // Both files must show this process as the holder; a -1 from either probe fails the check.
    return LockHolder(databasePath) == ::getpid() && LockHolder(databasePath + QStringLiteral("-shm")) == ::getpid();
}
