#pragma once

#include "base/LogSink.h"
#include "db/OdbcConnection.h"
#include "engine/FieldMap.h"

#include <QString>

#include <functional>

class AppSettings;
class CTAVROLIN_CONNECTS;
class StopFlag;

// The time-outs of every target connection: DBDEADLINE for the login and for each statement, and a
// watchdog a few seconds later for a server so frozen that it answers neither.
OdbcConnectOptions TargetConnectOptions(const AppSettings& settings);

// The longest the window waits on a target, whatever DBDEADLINE says.
constexpr int kWindowTargetDeadlineSeconds = 10;
// Every target connection the window opens: the window's deadline as the login and query time-out (and so
// SQLite's lock wait) and for the watchdog, so that the work returns within it and none is left running.
OdbcConnectOptions WindowTargetOptions();
// Work on a target that the window runs off its thread, with the options to open it by.
using TargetWork = std::function<Status(const OdbcConnectOptions& options, const StopFlag& stop)>;

// Opens a target: an SQLite file must exist already, and the SQLite driver waits for another
// connection's lock no longer than the query time-out (its own default is 100 s).
Status OpenTargetConnection(OdbcConnection& connection, const QString& connectString, const OdbcConnectOptions& options);

// What a connection run needs of its target, read from the connection row once per run: the
// decrypted connect string, the table and the parsed field map (in the run's locale, warnings on log).
struct TargetSettings
{
    QString connectString;
    QString table;
    QString storedFields;  // FIELDS as stored, merged into columns read again
    FieldMap fields;

    static TargetSettings of(const CTAVROLIN_CONNECTS& connection, const FieldLocale& locale, const LogLine& log);

    // Excel sheets gain columns freely: their columns are read again for every message.
    bool rereadsColumnsPerMessage() const { return connectString.contains(QStringLiteral("*.xls")); }
};
