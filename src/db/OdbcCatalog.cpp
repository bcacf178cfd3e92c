/*
 * Snapshots the driver manager's installed drivers, with the library each loads, and its data
 * sources. The lookups match names without regard to case and return pointers into the catalog's
 * own lists, or null.
 */
#include "db/OdbcCatalog.h"

#include "db/OdbcInstaller.h"

OdbcCatalog OdbcCatalog::ofSystem()
{
    OdbcCatalog catalog;
    for (const QString& name : OdbcInstaller::installedDrivers())
        catalog.drivers.append({name, OdbcInstaller::driverLibrary(name)});
    catalog.sources = OdbcEnvironment::instance().dataSources();
    return catalog;
}

const OdbcCatalog::Driver* OdbcCatalog::driver(const QString& name) const
{
    // The first match wins, and the pointer stays valid only while drivers is unchanged.
    for (const Driver& driver : drivers) {
        if (driver.name.compare(name, Qt::CaseInsensitive) == 0)
            return &driver;
    }
    return nullptr;
}

const OdbcDataSource* OdbcCatalog::source(const QString& name) const
{
    for (const OdbcDataSource& source : sources) {
        if (source.name.compare(name, Qt::CaseInsensitive) == 0)
            return &source;
    }
    return nullptr;
}
