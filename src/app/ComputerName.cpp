#include "app/ComputerName.h"

#include <QSysInfo>

namespace {

QString readComputerName()
{
    QString name = QSysInfo::machineHostName().trimmed().toUpper();
    // The name becomes a folder name: no separators, never empty.
    name.replace('/', '_');
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("LOCALHOST");
    return name;
}

}  // namespace

QString GetComputerNameString()
{
    // Read once per process: every journal row and .eml copy names it.
    static const QString name = readComputerName();
    return name;
}
