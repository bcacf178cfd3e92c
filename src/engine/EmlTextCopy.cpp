/*
 * Makes or reuses a plain-text twin of an .eml copy. It first refuses the configuration database,
 * then uses lstat to look for an existing text file, which it reuses or refuses. Otherwise it
 * opens the source through OpenRegularFile, creates the target exclusively and streams the bytes
 * across with copyBytes. If copying fails, it deletes the half-written target.
 */
#include "engine/EmlTextCopy.h"

#include "base/RegularFile.h"
#include "base/SystemError.h"
#include "base/UniqueFd.h"
#include "store/ConfigDatabase.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Result<QString> refused(const QString& path)
{
    return Result<QString>::failure(QStringLiteral("not a plain file of its own: ") + path);
}

// Reads in 64 KiB blocks and loops on short writes until each block is fully written; EINTR
// retries the call, and read returning 0 ends the copy with success.
Status copyBytes(int from, int to, const QString& source)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Status::failure(SystemErrorText(source, errno));
        if (got == 0)
            return Status::success();
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return Status::failure(SystemErrorText(source + QStringLiteral(".txt"), errno));
            done += put;
        }
    }
}

}  // namespace

Result<QString> CopyEmlAsText(const QString& dataFolder, const QString& emlPath)
{
    const QString textPath = emlPath + QStringLiteral(".txt");
    const QByteArray target = QFile::encodeName(textPath);
    if (IsConfigDatabaseFile(dataFolder, emlPath) || IsConfigDatabaseFile(dataFolder, textPath))
        return refused(emlPath);
    struct stat existing {};
    // lstat does not follow a link, so a symbolic link at the target is seen as a link and
    // refused, not judged by the file it points to.
    if (::lstat(target.constData(), &existing) == 0)
        return S_ISREG(existing.st_mode) ? Result<QString>(textPath) : refused(textPath);

    const Result<UniqueFd> source = OpenRegularFile(emlPath);
    if (!source)
        return Result<QString>::failure(source.error());
    // O_EXCL: a file that appeared meanwhile is never written over.
    const UniqueFd copy(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!copy.valid())
        return Result<QString>::failure(SystemErrorText(textPath, errno));
    if (const Status copied = copyBytes(source->get(), copy.get(), emlPath); !copied) {
        ::unlink(target.constData());
        return Result<QString>(copied);
    }
    return textPath;
}
