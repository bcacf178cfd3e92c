#pragma once

#include "base/Result.h"
#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

class AppSettings;

// One configuration database connection (the process-wide one, or an export file's). The UI thread
// and the run worker share it: every use holds its recursive mutex (lock()), so no two threads are in
// the ODBC connection at once, and a caller may hold it across several record-set calls.
class ConfigDatabase
{
public:
    ConfigDatabase() = default;
    ~ConfigDatabase();
    ConfigDatabase(const ConfigDatabase&) = delete;
    ConfigDatabase& operator=(const ConfigDatabase&) = delete;

    // The connection string used by open(); never logged.
    void setConnectString(const QString& connectString);
    QString connectString() const;
    // The time-outs of the next open and of every statement on it; none by default.
    void setConnectOptions(const OdbcConnectOptions& options);

    // "Open if closed": true at once when open, else opens (no dialog) and gives its result. The
    // failure text of the last open is kept in lastOpenError().
    bool open();
    bool isOpen() const;
    void close();
    QString lastOpenError() const;
    // Flushes what was committed to the disk; the database runs in WAL mode, which syncs only at its
    // checkpoints.
    Status syncToDisk() const;

    // CREATE TABLE IF NOT EXISTS for the three tables plus the journal indexes; each statement on its
    // own, a failing one does not stop the next. Failure names the first statement that failed.
    Status createTables();

    // Serialised use of the connection. Hold the lock for as long as the connection is used.
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(m_mutex); }
    // Valid only while the lock is held.
    OdbcConnection& connection() { return m_connection; }

    // A statement prepared once on this connection and kept for the next caller with the same text,
    // so that a run does not parse its journal statements anew for every message. Use it only while
    // the lock is held; close() drops every kept statement before the connection goes, and the next
    // call prepares again on the new connection.
    Result<OdbcStatement*> prepared(const QString& sql);
    // Drops a kept statement after a failure, so that the next use starts from a fresh one.
    void forget(const QString& sql);

private:
    mutable std::recursive_mutex m_mutex;
    OdbcConnection m_connection;
    std::map<QString, std::unique_ptr<OdbcStatement>> m_prepared;
    QString m_connectString;
    OdbcConnectOptions m_options;
    QString m_lastOpenError;
};

// The process-wide configuration database.
ConfigDatabase& configDatabase();

// File name of the configuration database in the data folder.
inline const QString kConfigDatabaseFileName = QStringLiteral("tavrolin.db");
// Name of the installed driver that serves it.
inline const QString kConfigDriverPattern = QStringLiteral("SQLite3");

// "DRIVER={<driver>};<attributes>;Database=<path>"; a path with ";", braces, outer blanks or non-ASCII
// characters goes as a percent-encoded "file:" URI, since the driver has no quoting.
QString SqliteFileConnectString(const QString& driver, const QString& databasePath, const QString& attributes);
// The configuration database's: SqliteFileConnectString with "JournalMode=WAL".
QString ConfigConnectString(const QString& driver, const QString& databasePath);
// Data folder joined with the file name (a separator is added when missing).
QString ConfigDatabasePath(const QString& dataFolder);

// True when the path is the data folder's configuration database or one of the files SQLite keeps beside
// it, found by device and inode (links and other spellings included) without opening anything: closing
// a descriptor of the file would drop the process's SQLite locks.
bool IsConfigDatabaseFile(const QString& dataFolder, const QString& path);

// Creates the file empty with mode 0600 when missing (the driver fills it on open). False when it
// cannot be created.
bool CreateConfigDatabaseFile(const QString& path);

// "Open if closed" on the process-wide connection.
bool OpenConfigDatabase();

// Creates the file if needed and opens the process-wide connection with the settings' connection string,
// then creates the tables. False when it cannot be opened: the caller says so (text 69, caption 70).
bool OpenOrCreateConfigDatabase(AppSettings& settings);

enum class ConfigBootstrap {
    Opened,
    NoDriver,   // no "SQLite3" driver: the start-up shows text 66 / caption 67 and exits with -1
    NotOpened,  // the database cannot be opened: text 69 / caption 70; the start goes on
};

// The start-up steps of the configuration database: find the "SQLite3" driver, set the connection
// string, then OpenOrCreateConfigDatabase.
ConfigBootstrap BootstrapConfigDatabase(AppSettings& settings);

// The data-folder change, in one step: the database is opened (created) in the new folder first; only
// when that works do the data, log and .eml folders and the connection string change together, so a
// running import never sees half a change. On failure nothing changes (the caller shows text 69 / 70).
// A folder longer than config.ini gives back (IniFile::kMaxPathLength) is refused.
bool ChangeConfigDataFolder(AppSettings& settings, const QString& newDataFolder, const QString& computerName);
