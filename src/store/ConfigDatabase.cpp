#include "store/ConfigDatabase.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "db/OdbcInstaller.h"
#include "store/ConfigSchema.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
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

bool ConfigDatabase::open()
{
    auto guard = lock();
    if (m_connection.isOpen())
        return true;
    if (m_connectString.isEmpty()) {
        m_lastOpenError = QStringLiteral("No configuration database is set.");
        return false;
    }
    const Status status = m_connection.open(m_connectString);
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
    m_connection.close();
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

QString ConfigConnectString(const QString& driver, const QString& databasePath)
{
    QString path = databasePath;
    // The driver takes the value up to the next ';' and knows no braces; such a path goes as an SQLite
    // file URI with every special character percent-encoded.
    if (path.contains(QLatin1Char(';')) || path.contains(QLatin1Char('{')) || path.contains(QLatin1Char('}'))
        || path != path.trimmed())
        path = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    return QStringLiteral("DRIVER={%1};Database=%2;JournalMode=WAL").arg(driver, path);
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

bool OpenConfigDatabase()
{
    return configDatabase().open();
}

namespace {

// Creates the file when missing, opens the connection and makes the tables; shows nothing.
bool openOrCreateQuietly(AppSettings& settings)
{
    ConfigDatabase& db = configDatabase();
    auto guard = db.lock();
    // A failed create is not fatal here: the open decides.
    CreateConfigDatabaseFile(ConfigDatabasePath(settings.m_strDataFolder));
    db.setConnectString(settings.m_strConfigConnect);
    if (!db.open())
        return false;
    db.createTables();
    return true;
}

void showOpenFailure()
{
    ShowMessageBox(lang(69), lang(70), MessageIcon::Stop);
}

}  // namespace

bool OpenOrCreateConfigDatabase(AppSettings& settings)
{
    if (openOrCreateQuietly(settings))
        return true;
    showOpenFailure();
    return false;
}

std::optional<int> BootstrapConfigDatabase(AppSettings& settings)
{
    settings.m_strAccessDriver = FindOdbcDriver(kConfigDriverPattern);
    if (settings.m_strAccessDriver.isEmpty()) {
        ShowMessageBox(lang(66), lang(67), MessageIcon::Stop);
        return -1;
    }
    settings.m_strConfigConnect =
        ConfigConnectString(settings.m_strAccessDriver, ConfigDatabasePath(settings.m_strDataFolder));
    OpenOrCreateConfigDatabase(settings);
    return std::nullopt;
}

bool ChangeConfigDataFolder(AppSettings& settings, const QString& newDataFolder)
{
    ConfigDatabase& db = configDatabase();
    bool opened = false;
    {
        auto guard = db.lock();
        const QString oldFolder = settings.m_strDataFolder;
        const QString oldConnect = settings.m_strConfigConnect;
        db.close();
        settings.m_strDataFolder = newDataFolder;
        settings.m_strConfigConnect =
            ConfigConnectString(settings.m_strAccessDriver, ConfigDatabasePath(newDataFolder));
        opened = openOrCreateQuietly(settings);
        if (!opened) {
            settings.m_strDataFolder = oldFolder;
            settings.m_strConfigConnect = oldConnect;
            db.setConnectString(oldConnect);
        }
    }
    // The box may block; the worker must not wait for it.
    if (!opened)
        showOpenFailure();
    return opened;
}
