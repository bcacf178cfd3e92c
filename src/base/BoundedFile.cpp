#include "base/BoundedFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Result<QByteArray> ReadBoundedFile(const QString& path, qint64 maxBytes)
{
    // Not blocking on open: a FIFO in the file's place would otherwise wait for a writer for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Result<QByteArray>::failure(path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno)));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Result<QByteArray>::failure(path + QStringLiteral(": ") + file.errorString());
    }
    // A folder, FIFO, socket or device is none of our files, whatever it would read as.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Result<QByteArray>::failure(path + QStringLiteral(": not a file"));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // One byte more than allowed tells a file at the limit from a larger one, also one that grows.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return Result<QByteArray>::failure(path + QStringLiteral(": larger than %1 bytes").arg(maxBytes));
    if (file.error() != QFileDevice::NoError)
        return Result<QByteArray>::failure(path + QStringLiteral(": ") + file.errorString());
    return bytes;
}
