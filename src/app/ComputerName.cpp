#include "app/ComputerName.h"

#include <QSysInfo>

QString GetComputerNameString()
{
    QString name = QSysInfo::machineHostName().trimmed().toUpper();
    // The name becomes a folder name: no separators, never empty.
    name.replace('/', '_');
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("LOCALHOST");
    return name;
}
