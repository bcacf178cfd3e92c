#include "store/ConfigDatabase.h"

#include "app/AppSettings.h"
#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "db/OdbcInstaller.h"
#include "db/SqliteFileSync.h"
#include "store/ConfigSchema.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ConfigDatabase::~ConfigDatabase()
{
    close();
}

void ConfigDatabase::setConnectString(const QString& connectString)
{
    auto guard = lock();
    m_connectString = connectString;
}

QString ConfigDatabase::connectString() const
{
    auto guard = lock();
    return m_connectString;
}

void ConfigDatabase::setConnectOptions(const OdbcConnectOptions& options)
{
    auto guard = lock();
    m_options = options;
}

bool ConfigDatabase::open()
{
    auto guard = lock();
    if (m_connection.isOpen())
        return true;
    if (m_connectString.isEmpty()) {
        m_lastOpenError = QStringLiteral("No configuration database is set.");
        return false;
    }
    const Status status = m_connection.open(m_connectString, m_options);
    m_lastOpenError = status.ok() ? QString() : status.error();
    return status.ok();
}

bool ConfigDatabase::isOpen() const
{
    auto guard = lock();
    return m_connection.isOpen();
}

void ConfigDatabase::close()
{
    auto guard = lock();
    m_prepared.clear();  // statement handles must go before their connection
    m_connection.close();
}

Result<OdbcStatement*> ConfigDatabase::prepared(const QString& sql)
{
    auto guard = lock();
    if (!m_connection.isOpen())
        return Result<OdbcStatement*>::failure(QStringLiteral("The configuration database is not open."));
    if (const auto kept = m_prepared.find(sql); kept != m_prepared.end())
        return kept->second.get();
    auto statement = std::make_unique<OdbcStatement>(m_connection);
    if (const Status status = statement->prepare(sql); !status)
        return Result<OdbcStatement*>(status);
    OdbcStatement* raw = statement.get();
    m_prepared.emplace(sql, std::move(statement));
    return raw;
}

void ConfigDatabase::forget(const QString& sql)
{
    auto guard = lock();
    m_prepared.erase(sql);
}

Status ConfigDatabase::syncToDisk() const
{
    // Under the lock no thread opens or closes the connection, whose descriptors the sync goes through.
    auto guard = lock();
    return SyncSqliteDatabase(m_connectString);
}

QString ConfigDatabase::lastOpenError() const
{
    auto guard = lock();
    return m_lastOpenError;
}

Status ConfigDatabase::createTables()
{
    auto guard = lock();
    if (!m_connection.isOpen())
        return Status::failure(QStringLiteral("The configuration database is not open."));
    Status first = Status::success();
    for (const QString& statement : ConfigDatabaseDdl()) {
        const Status status = m_connection.execute(statement);
        if (!status.ok() && first.ok())
            first = status;
    }
    return first;
}

ConfigDatabase& configDatabase()
{
    static ConfigDatabase database;
    return database;
}

QString SqliteFileConnectString(const QString& driver, const QString& databasePath, const QString& attributes)
{
    QString path = databasePath;
    // The driver takes the value up to the next ';' and knows no braces, and its wide-character entry
    // reads a non-ASCII path through the process's locale; such a path goes as an SQLite file URI with
    // every special character percent-encoded.
    const bool ascii = std::all_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii || path.contains(QLatin1Char(';')) || path.contains(QLatin1Char('{')) || path.contains(QLatin1Char('}'))
        || path != path.trimmed())
        path = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    // Attributes first: the driver ends the path at its first ';'.
    return QStringLiteral("DRIVER={%1};%3;Database=%2").arg(driver, path, attributes);
}

QString ConfigConnectString(const QString& driver, const QString& databasePath)
{
    return SqliteFileConnectString(driver, databasePath, QStringLiteral("JournalMode=WAL"));
}

QString ConfigDatabasePath(const QString& dataFolder)
{
    if (dataFolder.isEmpty() || dataFolder.endsWith(QLatin1Char('/')))
        return dataFolder + kConfigDatabaseFileName;
    return dataFolder + QLatin1Char('/') + kConfigDatabaseFileName;
}

bool CreateConfigDatabaseFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}

namespace {

bool sameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

}  // namespace

bool IsConfigDatabaseFile(const QString& dataFolder, const QString& path)
{
    const QString config = ConfigDatabasePath(dataFolder);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (sameFile(path, config + QLatin1String(suffix)))
            return true;
    }
    return false;
}

bool OpenConfigDatabase()
{
    return configDatabase().open();
}

namespace {

// Creates the file when missing, opens the connection and makes the tables.
bool openOrCreate(const QString& dataFolder, const QString& connectString)
{
    ConfigDatabase& db = configDatabase();
    auto guard = db.lock();
    // A failed create is not fatal here: the open decides.
    CreateConfigDatabaseFile(ConfigDatabasePath(dataFolder));
    db.setConnectString(connectString);
    if (!db.open())
        return false;
    // The tables are made only where missing: a failure means a file that is no usable database.
    if (!db.createTables()) {
        db.close();
        return false;
    }
    return true;
}

}  // namespace

bool OpenOrCreateConfigDatabase(AppSettings& settings)
{
    const SettingsValues values = settings.values();
    return openOrCreate(values.m_strDataFolder, values.m_strConfigConnect);
}

ConfigBootstrap BootstrapConfigDatabase(AppSettings& settings)
{
    const QString driver = FindOdbcDriver(kConfigDriverPattern);
    settings.change([&](SettingsValues& values) {
        values.m_strAccessDriver = driver;
        if (!driver.isEmpty())
            values.m_strConfigConnect = ConfigConnectString(driver, ConfigDatabasePath(values.m_strDataFolder));
    });
    if (driver.isEmpty())
        return ConfigBootstrap::NoDriver;
    return OpenOrCreateConfigDatabase(settings) ? ConfigBootstrap::Opened : ConfigBootstrap::NotOpened;
}

bool ChangeConfigDataFolder(AppSettings& settings, const QString& newDataFolder, const QString& computerName)
{
    const QString folder = AppPaths::withSeparator(newDataFolder);
    // config.ini could not give it back whole, and the next start would use another folder.
    if (folder.size() > IniFile::kMaxPathLength)
        return false;
    ConfigDatabase& db = configDatabase();
    // Holding the database lock keeps a running import out of the connection while it moves.
    auto guard = db.lock();
    const SettingsValues old = settings.values();
    db.close();
    const QString connect = ConfigConnectString(old.m_strAccessDriver, ConfigDatabasePath(folder));
    if (!openOrCreate(folder, connect)) {
        db.setConnectString(old.m_strConfigConnect);  // reopened by the next "open if closed"
        return false;
    }
    settings.change([&](SettingsValues& values) {
        values.setDataFolder(folder, computerName);
        values.m_strConfigConnect = connect;
    });
    const SettingsValues now = settings.values();
    AppPaths::makeFolder(now.m_strLogFolder);
    AppPaths::makeFolder(now.m_strEmlFolder + computerName);
    return true;
}
