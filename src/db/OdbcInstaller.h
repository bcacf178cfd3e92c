#pragma once

#include <QString>
#include <QStringList>

// The driver manager's list of installed drivers (odbcinst).
class OdbcInstaller
{
public:
    // Every installed driver name, in the driver manager's order; empty when the call fails.
    static QStringList installedDrivers();
    // The library file an installed driver's entry names (its "Driver" line); empty when there is none.
    static QString driverLibrary(const QString& driverName);
};

// The first installed driver whose name contains the pattern (case-sensitive); empty when none does.
QString FindOdbcDriver(const QString& pattern);
