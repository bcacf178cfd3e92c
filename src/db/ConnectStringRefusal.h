#pragma once

#include <QString>

#include <optional>

struct OdbcCatalog;

// Why a connection string from outside (an imported file) may not be used. Such a string is taken only
// when its driver is one whose keys we know (SQLite3, PostgreSQL, MariaDB) and every key on it chooses
// where and how to connect: keys beyond those let a driver write files (trace and log files, a new
// database), load libraries or run statements at the first use. The SQLite driver's Database is refused
// where DRIVER does not name that driver: such a string (through a data source) gets no NoCreat=1 and
// would create the file. Strings the user types are not checked.
struct ConnectStringRefusal
{
    enum class Reason {
        UnknownDriver,      // a path, or a name the driver manager does not list
        UnknownDataSource,  // a DSN the driver manager does not list
        NoKeyList,          // a driver whose keys we do not know
        KeyNotAllowed,
        ValueNotAllowed,    // an allowed key with a value other than the one it may have
        KeyTwice,
    };
    Reason reason;
    QString key;    // as the string spells it
    QString value;  // the driver or data source named, or the value refused

    // The first key that fails, none for a string that may be used. Keys and driver names are compared
    // without regard to case, as unixODBC and the drivers do. The string is read both with braced values
    // and split at every ';' (as the SQLite driver reads it), so that a key hidden in braces for one reader
    // is still seen.
    static std::optional<ConnectStringRefusal> of(const QString& connectString, const OdbcCatalog& catalog);
};
