#include "base/BoundedFile.h"

#include <QFile>

Result<QByteArray> ReadBoundedFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QByteArray>::failure(path + QStringLiteral(": ") + file.errorString());
    // One byte more than allowed tells a file at the limit from a larger one, also for devices.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return Result<QByteArray>::failure(path + QStringLiteral(": larger than %1 bytes").arg(maxBytes));
    return bytes;
}
