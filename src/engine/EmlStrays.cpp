#include "engine/EmlStrays.h"

#include <QDir>
#include <QFile>

int RemoveStrayEmlTempFiles(const QString& emlRoot, const QString& computerName, const QDate& today)
{
    int removed = 0;
    for (const QDate& day : {today, today.addDays(-1)}) {
        const QDir folder(emlRoot + QLatin1Char('/') + computerName + QLatin1Char('/')
                          + day.toString(QStringLiteral("yyyy-MM-dd")));
        // mkstemp's names: ".eml-" and six characters.
        const QStringList temps = folder.entryList({QStringLiteral(".eml-??????")}, QDir::Files | QDir::Hidden);
        for (const QString& name : temps)
            removed += QFile::remove(folder.filePath(name)) ? 1 : 0;
    }
    return removed;
}
