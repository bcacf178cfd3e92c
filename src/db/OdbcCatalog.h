#pragma once

#include "db/OdbcEnvironment.h"

#include <QList>
#include <QString>

#include <vector>

// What the driver manager lists: the installed drivers with the library each loads, and the data sources
// with the driver each names. Names are matched without regard to case, as unixODBC matches them.
struct OdbcCatalog
{
    struct Driver
    {
        QString name;
        QString library;
    };
    QList<Driver> drivers;
    std::vector<OdbcDataSource> sources;  // the description is the source's driver

    static OdbcCatalog ofSystem();

    const Driver* driver(const QString& name) const;
    const OdbcDataSource* source(const QString& name) const;
};
