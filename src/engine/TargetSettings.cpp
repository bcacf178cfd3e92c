/*
 * Builds a run's target settings from its stored connection row, and sets the time-outs and
 * opening rules for every target connection. of() decrypts the stored connect string and parses
 * the stored FIELDS text into the field map. TargetConnectOptions uses DBDEADLINE for the login
 * and for each statement, with a watchdog five seconds later. The window instead uses one fixed
 * deadline for all three. OpenTargetConnection adjusts an SQLite connect string before opening and
 * reports an open that used up the whole lock wait as a time-out.
 */
#include "engine/TargetSettings.h"

#include "app/AppSettings.h"
#include "db/ConnectString.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"

#include <chrono>

TargetSettings TargetSettings::of(const CTAVROLIN_CONNECTS& connection, const FieldLocale& locale, const LogLine& log)
{
    TargetSettings target{DecryptText(LoadTextFromBinary(connection.m_ODBC)), connection.m_TABLE,
                          LoadTextFromBinary(connection.m_FIELDS), FieldMap(locale)};
    // The map is parsed from the copy kept in storedFields, so the stored text stays available for
    // merging when the columns are read again.
    target.fields.Load(target.storedFields, log);
    return target;
}

OdbcConnectOptions TargetConnectOptions(const AppSettings& settings)
{
    const int seconds = settings.values().m_nDbDeadlineSeconds;
    OdbcConnectOptions options;
    options.loginTimeoutSeconds = seconds;
    options.queryTimeoutSeconds = seconds;
    // The driver's own time-outs speak first where the server still answers.
    options.callDeadlineSeconds = seconds + 5;
    return options;
}

OdbcConnectOptions WindowTargetOptions()
{
    OdbcConnectOptions options;
    options.loginTimeoutSeconds = kWindowTargetDeadlineSeconds;
    options.queryTimeoutSeconds = kWindowTargetDeadlineSeconds;
    options.callDeadlineSeconds = kWindowTargetDeadlineSeconds;
    return options;
}

Status OpenTargetConnection(OdbcConnection& connection, const QString& connectString, const OdbcConnectOptions& options)
{
    QString fullString = WithExistingSqliteFile(connectString);
    if (options.queryTimeoutSeconds > 0)
        fullString = WithSqliteBusyTimeout(fullString, options.queryTimeoutSeconds * 1000);
    const auto started = std::chrono::steady_clock::now();
    if (Status opened = connection.open(fullString, options); !opened)
        return opened;
    // The SQLite driver waits for a lock while it opens and then opens all the same: the first statement
    // would wait the whole time again.
    const std::chrono::seconds lockWait(options.queryTimeoutSeconds);
    // The original string is tested, not the adjusted one. Example: a 30 s deadline and an open
    // that took 31 s gives a TimedOut failure. A deadline of 0, or a database other than SQLite,
    // skips the check.
    if (IsSqliteConnectString(connectString) && lockWait.count() > 0
        && std::chrono::steady_clock::now() - started >= lockWait) {
        // Closed so that the caller is never left with an open connection that came with a
        // failure.
        connection.close();
        return Status::failure(
            QStringLiteral("database is locked: the file stayed locked for %1 s while it was opened.")
                .arg(lockWait.count()),
            ErrorKind::TimedOut);
    }
    return Status::success();
}
