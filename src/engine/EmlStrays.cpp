/*
 * Deletes leftover temporary copy files from one computer's folder of unnamed copies and counts
 * the deletions.
 */
#include "engine/EmlStrays.h"

#include "engine/EmlArchive.h"

#include <QDir>
#include <QFile>

int RemoveStrayEmlTempFiles(const QString& emlRoot, const QString& computerName)
{
    const QDir folder(EmlArchive::partialFolder(emlRoot, computerName));
    // mkstemp's names: ".eml-" and six characters.
    int removed = 0;
    // QDir::Hidden is needed because the names begin with a dot, and each '?' matches exactly one
    // character; a removal that fails is not counted.
    for (const QString& name : folder.entryList({QStringLiteral(".eml-??????")}, QDir::Files | QDir::Hidden))
        removed += QFile::remove(folder.filePath(name)) ? 1 : 0;
    return removed;
}
