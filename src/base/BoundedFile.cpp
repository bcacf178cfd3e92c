#include "base/BoundedFile.h"

#include "base/RegularFile.h"

#include <QFile>

Result<QByteArray> ReadBoundedFile(const QString& path, qint64 maxBytes)
{
    // A file of ours may be a link (a settings file kept elsewhere); what it leads to must be a plain file.
    const Result<UniqueFd> opened = OpenRegularFile(path, FinalLink::Followed);
    if (!opened)
        return opened.status();
    QFile file;
    if (!file.open(opened->get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return Result<QByteArray>::failure(path + QStringLiteral(": ") + file.errorString());
    // One byte more than allowed tells a file at the limit from a larger one, also one that grows.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return Result<QByteArray>::failure(path + QStringLiteral(": larger than %1 bytes").arg(maxBytes));
    if (file.error() != QFileDevice::NoError)
        return Result<QByteArray>::failure(path + QStringLiteral(": ") + file.errorString());
    return bytes;
}
