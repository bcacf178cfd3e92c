#pragma once

#include "base/Result.h"
#include "base/UniqueFd.h"

#include <QByteArray>
#include <QString>

// An .eml copy written under a temporary name in its day folder and kept open until place() gives it its
// final name: its data reaches the disk first, then the name, so a crash leaves no partial file under a
// final name. A copy that is never placed takes its temporary file with it.
class PendingEmlCopy
{
public:
    PendingEmlCopy(QByteArray temporary, QByteArray final, UniqueFd file);
    ~PendingEmlCopy();
    PendingEmlCopy(const PendingEmlCopy&) = delete;
    PendingEmlCopy& operator=(const PendingEmlCopy&) = delete;

    // Flushes the data (unless the caller has flushed its file system since it was written), then links the
    // file to its final name without replacing anything there. The folder's entry is not flushed: see the
    // caller.
    Status place(bool dataSynced = false);
    bool placed() const { return m_placed; }
    // The temporary file, open for writing until place().
    int fileDescriptor() const { return m_file.get(); }
    // The final path and its folder.
    QString finalPath() const;
    QString folder() const;

private:
    QByteArray m_temporary;
    QByteArray m_final;
    UniqueFd m_file;
    bool m_placed = false;
};
