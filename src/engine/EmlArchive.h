#pragma once

#include "base/Result.h"
#include "engine/PendingEmlCopy.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// The .eml archive: a copy of each taken message below the root, in one folder per computer and day
// ("<COMPUTER>/<yyyy-MM-dd>/<name>.eml"). Relative paths use '/'.
class EmlArchive
{
public:
    // root is the .eml folder (with or without a trailing '/'); computerName the folder of this computer.
    EmlArchive(QString root, QString computerName);

    // A free name in the day folder of localNow (made when missing): the local file time of localNow
    // ("%X%X"), moved on by one unit while that name is taken on the disk or by a copy not yet placed
    // (inFlight). A run names the copy in its journal row before the copy gets that name, so a crash never
    // leaves a copy the journal does not know.
    Result<QString> reserveName(const QDateTime& localNow, const QStringList& inFlight = {}) const;
    // Writes the bytes unchanged into a temporary file in partialFolder() (the relative path's folder is
    // made again when it went away); place() gives it the relative path's name.
    Result<std::unique_ptr<PendingEmlCopy>> writePending(const QByteArray& bytes, const QString& relative) const;
    // Places the copies, then flushes their folders' entries to the disk.
    static Status place(const std::vector<PendingEmlCopy*>& copies);

    // The relative path reserveName() starts from for localNow.
    QString relativePathFor(const QDateTime& localNow) const;
    // root + relative, for log lines.
    QString fullPath(const QString& relative) const;

    // The full path of a relative path read from the journal. Refused when it is empty, absolute, or
    // leads outside the root (also through symbolic links).
    Result<QString> resolve(const QString& relative) const;

    const QString& root() const { return m_root; }
    // Where copies are written before they get their names: one folder of the computer's, beside its day
    // folders on the same file system, so that the clean-up after a killed run reads one folder.
    static QString partialFolder(const QString& root, const QString& computerName);

    // 100-nanosecond units since 1601-01-01 of a wall-clock time, read as it stands.
    static uint64_t localFileTime(const QDateTime& localNow);
    // "%X%X": low then high 32 bits, upper-case hexadecimal without leading zeros.
    static QString fileTimeName(uint64_t fileTime);

private:
    QString dayFolder(const QDateTime& localNow) const;

    QString m_root;  // ends with '/'
    QString m_computerName;
};
