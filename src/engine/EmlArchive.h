#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

// The .eml archive: a copy of each taken message below the root, in one folder per computer and day
// ("<COMPUTER>/<yyyy-MM-dd>/<name>.eml"). Relative paths use '/'.
class EmlArchive
{
public:
    // root is the .eml folder (with or without a trailing '/'); computerName the folder of this computer.
    EmlArchive(QString root, QString computerName);

    // A free name in the day folder of localNow (made when missing): the local file time of localNow
    // ("%X%X"), moved on by one unit while that name is taken. A run names the copy in its journal row
    // before it writes it, so a crash never leaves a copy the journal does not know.
    Result<QString> reserveName(const QDateTime& localNow) const;
    // Writes the bytes unchanged under the relative path through a temporary file in the same folder,
    // which is then linked to that name without replacing anything, so a crash never leaves a partial
    // file under a final name. Not yet on the disk: see sync().
    Status write(const QByteArray& bytes, const QString& relative) const;
    // Flushes the copies and their folders to the disk.
    Status sync(const QStringList& relatives) const;

    // The relative path save() would start from for localNow.
    QString relativePathFor(const QDateTime& localNow) const;
    // root + relative, for log lines.
    QString fullPath(const QString& relative) const;

    // The full path of a relative path read from the journal. Refused when it is empty, absolute, or
    // leads outside the root (also through symbolic links).
    Result<QString> resolve(const QString& relative) const;

    const QString& root() const { return m_root; }

    // 100-nanosecond units since 1601-01-01 of a wall-clock time, read as it stands.
    static uint64_t localFileTime(const QDateTime& localNow);
    // "%X%X": low then high 32 bits, upper-case hexadecimal without leading zeros.
    static QString fileTimeName(uint64_t fileTime);

private:
    QString dayFolder(const QDateTime& localNow) const;

    QString m_root;  // ends with '/'
    QString m_computerName;
};
