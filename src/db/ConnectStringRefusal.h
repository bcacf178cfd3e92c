#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Why a connection string from outside (an imported file) may not be used. unixODBC loads the library a
// DRIVER path or an unknown driver name gives, and it and the drivers load or write the files that some
// keys name; a key given twice may be read one way here and another way there.
struct ConnectStringRefusal
{
    enum class Reason {
        UnknownDriver,  // a path, or a name the driver manager does not list
        LoadsOrWrites,  // FILEDSN, SAVEFILE, LoadExt and their kind
        KeyTwice,
    };
    Reason reason;
    QString key;    // as the string spells it
    QString value;  // the driver named, for UnknownDriver

    // The first key that fails, none for a string that may be used. Keys and driver names are compared
    // without regard to case, as unixODBC does. The string is read both with braced values and split at
    // every ';', so that a key hidden in braces for one reader is still seen.
    static std::optional<ConnectStringRefusal> of(const QString& connectString, const QStringList& installedDrivers);
};
