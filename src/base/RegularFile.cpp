/*
 * Opens a read-only descriptor, checks the type on that same descriptor so that what is checked is
 * what gets read, and then clears O_NONBLOCK.
 */
#include "base/RegularFile.h"

#include "base/SystemError.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

Result<UniqueFd> OpenRegularFile(const QString& path, FinalLink link)
{
    // O_NOFOLLOW makes the open fail when the last path component is a link.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (link == FinalLink::Refused ? O_NOFOLLOW : 0);
    UniqueFd fd(::open(QFile::encodeName(path).constData(), flags));
    if (!fd.valid())
        return Result<UniqueFd>::failure(SystemErrorText(path, errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return Result<UniqueFd>::failure(SystemErrorText(path, errno));
    if (!S_ISREG(info.st_mode))
        return Result<UniqueFd>::failure(path + QStringLiteral(": not a file"));
    // A plain file never blocks; reads go on as usual.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return Result<UniqueFd>(std::move(fd));
}

bool IsRegularFile(const QString& path)
{
    struct stat info {};
    // lstat does not follow a link, so a link to a plain file answers false.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}
