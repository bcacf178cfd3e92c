#include "base/FileSync.h"

#include "base/SystemError.h"
#include "base/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

Status SyncPath(const QString& path)
{
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid() || ::fsync(fd.get()) != 0)
        return Status::failure(SystemErrorText(path, errno));
    return Status::success();
}
