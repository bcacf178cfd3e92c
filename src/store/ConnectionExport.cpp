#include "store/ConnectionExport.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/StopFlag.h"
#include "base/TextFormat.h"
#include "db/ConnectString.h"
#include "db/ConnectStringRefusal.h"
#include "db/OdbcCatalog.h"
#include "db/OdbcInstaller.h"
#include "db/OdbcStatement.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConfigSchema.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Status exportFailure(const QString& text)
{
    return Status::failure(text);
}

// Text 533 with the cause on a line of its own.
Status exportFailed(const QString& cause)
{
    return exportFailure(lang(533) + QLatin1Char('\n') + cause);
}

Status importFailure(const QString& text)
{
    return Status::failure(text);
}

Status importCancelled()
{
    return importFailure(QStringLiteral("The import was cancelled; no connection was added."));
}

// Text 535 with the cause on a line of its own.
Status notAnExportFile(const QString& cause)
{
    return importFailure(lang(535) + QLatin1Char('\n') + cause);
}

QString driverName(AppSettings& settings)
{
    const QString known = settings.values().m_strAccessDriver;
    return known.isEmpty() ? FindOdbcDriver(kConfigDriverPattern) : known;
}

QString exportConnectString(AppSettings& settings, const QString& path)
{
    return SqliteFileConnectString(driverName(settings), path, QStringLiteral("NoCreat=1"));
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

Status copyRow(CTAVROLIN_CONNECTS& source, CTAVROLIN_CONNECTS& target)
{
    if (Status added = target.AddNew(); !added)
        return added;
    CopyConnectRecord(source, target);
    target.m_ACCOUNTID = -1;
    return target.Update();
}

// The export table's columns are exactly those of the connections table.
Status checkColumns(ConfigDatabase& file)
{
    auto guard = file.lock();
    OdbcStatement statement(file.connection());
    if (Status status = statement.execute(QStringLiteral("SELECT * FROM ") + kExportTable + QStringLiteral(" WHERE 1=0"));
        !status)
        return status;
    const Result<std::vector<OdbcColumn>> columns = statement.columns();
    if (!columns)
        return columns.status();
    QStringList found;
    for (const OdbcColumn& column : columns.value())
        found << column.name.toUpper();
    QStringList expected = ConfigTableColumnNames(kExportTable);
    found.sort();
    expected.sort();
    if (found != expected)
        return Status::failure(QStringLiteral("The table %1 does not have the columns of a connection.").arg(kExportTable));
    return Status::success();
}

// A target that is the configuration database or a file beside it: a run's open and close of it would drop
// the process's SQLite locks on the configuration database.
bool namesConfigDatabaseFile(const QString& dataFolder, const QString& path);

Status checkTargetFile(const QString& odbc, const QString& dataFolder)
{
    for (const auto& [key, value] : ConnectStringAttributes(odbc)) {
        if (key.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0 && namesConfigDatabaseFile(dataFolder, value))
            return importFailure(lang(1381));
    }
    return Status::success();
}

// A target string whose driver or keys are not on the allow-list: keys beyond those that choose where and
// how to connect could write files, load libraries or run statements at the first use. One that does not
// decrypt here (another key piece) cannot connect at all and passes.
Status checkTargetString(const CTAVROLIN_CONNECTS& row, const QString& dataFolder)
{
    const QString odbc = CredentialCipher(CredentialCipher::processPiece()).decrypt(LoadTextFromBinary(row.m_ODBC));
    const auto refusal = ConnectStringRefusal::of(odbc, OdbcCatalog::ofSystem());
    if (!refusal)
        return checkTargetFile(odbc, dataFolder);
    using Reason = ConnectStringRefusal::Reason;
    switch (refusal->reason) {
    case Reason::UnknownDriver:
        return importFailure(langFormat(1312, {refusal->key, refusal->value}));
    case Reason::UnknownDataSource:
        return importFailure(langFormat(1329, {refusal->key, refusal->value}));
    case Reason::NoKeyList:
        return importFailure(langFormat(1330, {refusal->key, refusal->value}));
    case Reason::KeyNotAllowed:
        return importFailure(langFormat(1313, {refusal->key}));
    case Reason::ValueNotAllowed:
        return importFailure(langFormat(1331, {refusal->key, refusal->value}));
    case Reason::KeyTwice:
        break;
    }
    return importFailure(langFormat(1314, {refusal->key}));
}

// The whole numbers of the first row a query on the file gives, columns 1 to count; none without a row.
Result<QList<qint64>> integersOf(ConfigDatabase& file, const QString& sql, int count)
{
    auto guard = file.lock();
    OdbcStatement statement(file.connection());
    if (Status status = statement.execute(sql); !status)
        return status;
    const Result<bool> row = statement.fetch();
    if (!row)
        return row.status();
    QList<qint64> values;
    for (int column = 1; row.value() && column <= count; ++column) {
        const Result<SqlValue> value = statement.value(column, SqlValue::Kind::Int64);
        if (!value)
            return value.status();
        values << value.value().toInt64();
    }
    return values;
}

// The id of the first row, once its size is known to be bounded.
Result<int> firstRowId(ConfigDatabase& file)
{
    QStringList lengths;
    for (const QString& column : ConfigTableColumnNames(kExportTable))
        lengths << QStringLiteral("COALESCE(length(CAST([%1] AS BLOB)),0)").arg(column);
    const QString sql = QStringLiteral("SELECT [ID],") + lengths.join(QLatin1Char('+')) + QStringLiteral(" FROM ")
        + kExportTable + QStringLiteral(" ORDER BY [ID] LIMIT 1");
    const Result<QList<qint64>> row = integersOf(file, sql, 2);
    if (!row)
        return row.status();
    if (row.value().isEmpty())
        return Result<int>::failure(QStringLiteral("The table %1 holds no row.").arg(kExportTable));
    if (row.value()[1] > kMaxImportRowBytes)
        return Result<int>::failure(QStringLiteral("The row is larger than %1 bytes.").arg(kMaxImportRowBytes));
    return static_cast<int>(row.value()[0]);
}

// SQLite opens the file and, where they exist, its -journal, -wal and -shm, by the name given and by the
// one its links lead to. Each is checked by device and inode before anything opens it: closing a
// descriptor of a configuration database file would drop the process's SQLite locks on it.
bool namesConfigDatabaseFile(const QString& dataFolder, const QString& path)
{
    for (const QString& name : {path, QFileInfo(path).canonicalFilePath()}) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            if (!name.isEmpty() && IsConfigDatabaseFile(dataFolder, name + QLatin1String(suffix)))
                return true;
        }
    }
    return false;
}

Status checkImportPath(const QString& dataFolder, const QString& path)
{
    if (!QFileInfo(path).isFile())
        return notAnExportFile(QStringLiteral("%1 is not a file.").arg(path));
    if (namesConfigDatabaseFile(dataFolder, path))
        return notAnExportFile(lang(1458));
    return Status::success();
}

// The export table must be a plain table, checked in the schema before any statement reads it: a view
// (whatever the schema's type column says) or a generated column runs the file's own query at every read,
// an endless one included, and a virtual table needs a module of its own.
Status checkPlainTable(ConfigDatabase& file)
{
    const QString sql = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM sqlite_master WHERE name = '%1' COLLATE NOCASE),"
        " (SELECT COUNT(*) FROM sqlite_master WHERE name = '%1' COLLATE NOCASE AND type = 'table'"
        " AND sql LIKE 'CREATE TABLE %')")
                            .arg(kExportTable);
    const Result<QList<qint64>> objects = integersOf(file, sql, 2);
    if (!objects)
        return objects.status();
    if (objects.value().value(0) == 0)
        return Status::failure(QStringLiteral("The file holds no table %1.").arg(kExportTable));
    if (objects.value().value(0) != 1 || objects.value().value(1) != 1)
        return Status::failure(lang(1459));
    const QString columns = QStringLiteral("SELECT COUNT(*) FROM pragma_table_xinfo('%1') WHERE hidden <> 0").arg(kExportTable);
    const Result<QList<qint64>> hidden = integersOf(file, columns, 1);
    if (!hidden)
        return hidden.status();
    return hidden.value().value(0) == 0 ? Status::success() : Status::failure(lang(1459));
}

}  // namespace

Status ExportConnection(AppSettings& settings, int connectionId, const QString& path)
{
    if (IsConfigDatabaseFile(settings.values().m_strDataFolder, path))
        return exportFailure(lang(536));

    CTAVROLIN_CONNECTS source(configDatabase());
    source.m_filter = RecordFilter::byId(connectionId);
    if (!OpenConfigDatabase())
        return exportFailed(configDatabase().lastOpenError());
    if (Status opened = source.Open(); !opened)
        return exportFailed(opened.error());
    if (source.IsEOF())
        return exportFailed(QStringLiteral("There is no connection with the id %1.").arg(connectionId));

    // Private from the start, beside the target so that the rename stays on one file system.
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return exportFailed(temporary.errorString());
    {
        ConfigDatabase file;
        file.setConnectString(exportConnectString(settings, temporary.fileName()));
        if (!file.open())
            return exportFailed(file.lastOpenError());
        if (Status created = file.connection().execute(CreateTableStatement(kExportTable)); !created)
            return exportFailed(created.error());
        CTAVROLIN_CONNECTS copy(file);
        copy.m_filter = RecordFilter::byId(-1);
        if (Status opened = copy.Open(kExportTable); !opened)
            return exportFailed(opened.error());
        if (Status copied = copyRow(source, copy); !copied)
            return exportFailed(copied.error());
    }
    if (::fsync(temporary.handle()) != 0)
        return exportFailed(QStringLiteral("The export file could not be written to disk."));
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return exportFailed(QString::fromLocal8Bit(std::strerror(errno)));
    temporary.setAutoRemove(false);
    syncFolder(target.absolutePath());
    return Status::success();
}

Result<int> ImportConnection(AppSettings& settings, const QString& path, const OdbcConnectOptions& options,
                             const StopFlag* stop)
{
    if (Status usable = checkImportPath(settings.values().m_strDataFolder, path); !usable)
        return usable;
    ConfigDatabase file;
    QString connectString = exportConnectString(settings, path);
    if (options.queryTimeoutSeconds > 0)
        connectString = WithSqliteBusyTimeout(connectString, options.queryTimeoutSeconds * 1000);
    file.setConnectString(connectString);
    file.setConnectOptions(options);
    if (!file.open())
        return notAnExportFile(file.lastOpenError());
    if (Status table = checkPlainTable(file); !table)
        return notAnExportFile(table.error());
    if (Status columns = checkColumns(file); !columns)
        return notAnExportFile(columns.error());
    const Result<int> id = firstRowId(file);
    if (!id)
        return notAnExportFile(id.error());

    CTAVROLIN_CONNECTS source(file);
    source.m_filter = RecordFilter::byId(id.value());
    if (Status opened = source.Open(kExportTable); !opened)
        return notAnExportFile(opened.error());
    if (source.IsEOF())
        return notAnExportFile(QStringLiteral("The table %1 holds no row.").arg(kExportTable));
    if (IsReservedRowName(source.m_NAME))
        return notAnExportFile(QStringLiteral("The connection's name is reserved."));
    if (Status safe = checkTargetString(source, settings.values().m_strDataFolder); !safe)
        return safe;
    if (StopFlag::raised(stop))
        return importCancelled();

    if (!OpenConfigDatabase())
        return importFailure(configDatabase().lastOpenError());
    CTAVROLIN_CONNECTS added(configDatabase());
    added.m_filter = RecordFilter::byId(-1);
    if (Status opened = added.Open(); !opened)
        return importFailure(opened.error());
    // The last moment a cancel keeps the connection out: the row is written next.
    if (StopFlag::raised(stop))
        return importCancelled();
    if (Status copied = copyRow(source, added); !copied)
        return importFailure(copied.error());
    return added.m_ID;
}
