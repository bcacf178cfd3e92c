#include "base/RegularFile.h"

#include "base/SystemError.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

Result<UniqueFd> OpenRegularFile(const QString& path)
{
    UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid())
        return Result<UniqueFd>::failure(SystemErrorText(path, errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return Result<UniqueFd>::failure(SystemErrorText(path, errno));
    if (!S_ISREG(info.st_mode))
        return Result<UniqueFd>::failure(path + QStringLiteral(": not a plain file"));
    // A plain file never blocks; reads go on as usual.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return Result<UniqueFd>(std::move(fd));
}

bool IsRegularFile(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}
