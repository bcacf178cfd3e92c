/*
 * Asks the ODBC installer library for the installed drivers and for one driver's library file, and
 * picks a driver by substring. installedDrivers parses the NUL-separated list the driver manager
 * fills in; FindOdbcDriver scans that list in its order.
 */
#include "db/OdbcInstaller.h"

#include "db/OdbcText.h"

#include <odbcinst.h>

#include <vector>

QStringList OdbcInstaller::installedDrivers()
{
    constexpr WORD kBufferUnits = 16384;
    // Zero-filled, so the written list is always followed by NULs.
    std::vector<SQLWCHAR> buffer(kBufferUnits, 0);
    WORD used = 0;
    QStringList names;
    if (!SQLGetInstalledDriversW(buffer.data(), kBufferUnits, &used))
        return names;
    // NUL-separated names, ended by an empty name.
    size_t pos = 0;
    // Example: "A\0B\0\0" yields A, then B; the scan stops on the NUL that starts the empty name.
    while (pos < buffer.size() && buffer[pos] != 0) {
        size_t end = pos;
        while (end < buffer.size() && buffer[end] != 0)
            ++end;
        names << odbctext::fromWide(buffer.data() + pos, static_cast<qsizetype>(end - pos));
        pos = end + 1;
    }
    return names;
}

QString OdbcInstaller::driverLibrary(const QString& driverName)
{
    char library[4096] = {};
    const QByteArray section = driverName.toUtf8();
    // The empty default makes a missing entry read as length 0, which gives empty text.
    if (SQLGetPrivateProfileString(section.constData(), "Driver", "", library, sizeof library, "ODBCINST.INI") <= 0)
        return QString();
    return QString::fromLocal8Bit(library);
}

QString FindOdbcDriver(const QString& pattern)
{
    for (const QString& name : OdbcInstaller::installedDrivers()) {
        if (name.contains(pattern, Qt::CaseSensitive))
            return name;
    }
    return QString();
}
