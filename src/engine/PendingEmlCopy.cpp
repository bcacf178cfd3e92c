#include "engine/PendingEmlCopy.h"

#include "base/SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Gives the temporary file its final name unless that name exists. 0 on success, else errno.
int linkNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the no-replace rename: a hard link fails in the same way on an existing name.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

}  // namespace

PendingEmlCopy::PendingEmlCopy(QByteArray temporary, QByteArray final, UniqueFd file)
    : m_temporary(std::move(temporary)), m_final(std::move(final)), m_file(std::move(file))
{
}

PendingEmlCopy::~PendingEmlCopy()
{
    if (!m_placed)
        ::unlink(m_temporary.constData());
}

Status PendingEmlCopy::place(bool dataSynced)
{
    if (m_placed)
        return Status::success();
    if (!dataSynced && ::fsync(m_file.get()) != 0)
        return Status::failure(SystemErrorText(QStringLiteral("fsync"), errno));
    m_file.reset();
    if (const int error = linkNoReplace(m_temporary, m_final); error != 0)
        return Status::failure(SystemErrorText(QStringLiteral("rename"), error));
    m_placed = true;
    return Status::success();
}

QString PendingEmlCopy::finalPath() const
{
    return QFile::decodeName(m_final);
}

QString PendingEmlCopy::folder() const
{
    return QFileInfo(finalPath()).path();
}
