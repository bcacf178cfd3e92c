/*
 * Seeds a configuration database with accounts and connections through the store's record sets.
 * OpenDatabase comes first: it finds the SQLite ODBC driver, creates the data folder and database
 * file, opens the database and creates the tables. Each Add function opens its record set filtered
 * on ID -1, adds one row, fills it and updates. It returns the new row's ID, or the status of the
 * first step that fails. Credentials and the target connection string are kept as encrypted stored
 * text.
 */
#include "tools/ConfigSeed.h"

#include "app/AppPaths.h"
#include "db/OdbcInstaller.h"
#include "engine/FieldMap.h"
#include "engine/TableColumns.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"
#include "store/TaggedText.h"

namespace ConfigSeed {

namespace {

QByteArray encrypted(const QString& text)
{
    // EncryptText's result in stored-text form, as the USER, PASS and ODBC columns take it.
    return StoreTextInBinary(EncryptText(text));
}

Result<QString> fieldMapText(const Connection& connection)
{
    const TableColumnsRead read = ReadTargetColumns(connection.odbc, connection.table);
    if (!read.opened || !read.selected)
        return Result<QString>::failure(QStringLiteral("cannot read the columns of ") + connection.table);
    FieldMap map;
    // No stored map is merged in, so each column keeps the rule the merge gives it unless a Field
    // below overrides it.
    map.Load(MergeColumnsWithStored(read.columns, QString(), map.locale(), {}));
    for (const Field& field : connection.fields) {
        bool found = false;
        for (FieldMapEntry& entry : map.m_fields) {
            // Names match without letter case. The loop does not stop at a match, so every
            // matching entry takes the field's rule.
            if (entry.column.name.compare(field.column, Qt::CaseInsensitive) != 0)
                continue;
            entry.rule.mode = field.mode;
            entry.rule.startMarker = field.startMarker;
            // An empty end marker keeps the one the entry already has.
            entry.rule.endMarker = field.endMarker.isEmpty() ? entry.rule.endMarker : field.endMarker;
            found = true;
        }
        if (!found)
            return Result<QString>::failure(QStringLiteral("no column ") + field.column);
    }
    return map.Save();
}

}  // namespace

Status OpenDatabase(ConfigDatabase& database, const QString& dataFolder)
{
    const QString driver = FindOdbcDriver(kConfigDriverPattern);
    if (driver.isEmpty())
        return Status::failure(QStringLiteral("the SQLite3 ODBC driver is not installed"));
    AppPaths::makeFolder(dataFolder);
    const QString path = ConfigDatabasePath(dataFolder);
    if (!CreateConfigDatabaseFile(path))
        return Status::failure(QStringLiteral("cannot create ") + path);
    database.setConnectString(ConfigConnectString(driver, path));
    if (!database.open())
        return Status::failure(database.lastOpenError());
    return database.createTables();
}

Result<int> AddAccount(ConfigDatabase& database, const Account& account)
{
    CTAVROLIN_ACCOUNTS record(database);
    record.m_filter = RecordFilter::byId(-1);
    if (const Status opened = record.Open(); !opened)
        return opened;
    if (const Status added = record.AddNew(); !added)
        return added;
    record.m_TYPE = 0;
    record.m_EMAIL = account.email;
    record.m_MODE = account.mode;
    record.m_SERVERTYPE = account.serverType;
    record.m_SERVER = account.host;
    record.m_Port = account.port;
    record.m_USER = encrypted(account.user);
    record.m_PASS = encrypted(account.password);
    record.m_MAXMSG = account.maxMessages;
    if (const Status updated = record.Update(); !updated)
        return updated;
    return record.m_ID;
}

Result<int> AddConnection(ConfigDatabase& database, const Connection& connection)
{
    // The field map is built before the database is touched, so a target that cannot be read adds
    // no row.
    const Result<QString> fields = fieldMapText(connection);
    if (!fields)
        return fields.status();
    CTAVROLIN_CONNECTS record(database);
    record.m_filter = RecordFilter::byId(-1);
    if (const Status opened = record.Open(); !opened)
        return opened;
    if (const Status added = record.AddNew(); !added)
        return added;
    record.m_NAME = connection.name;
    record.m_ENABLED = connection.enabled ? 1 : 0;
    record.m_ACCOUNTID = connection.accountId;
    record.m_ODBC = encrypted(connection.odbc);
    record.m_TABLE = connection.table;
    record.m_FIELDS = StoreTextInBinary(fields.value());
    // The three lists become one tagged text with escaped values, e.g.
    // "<SENDER>a@x;b@y</SENDER><SUBJECT></SUBJECT><IGNORE></IGNORE>".
    record.m_FILTER = StoreTextInBinary(XmlElement(QStringLiteral("SENDER"), connection.senders)
                                        + XmlElement(QStringLiteral("SUBJECT"), connection.subjects)
                                        + XmlElement(QStringLiteral("IGNORE"), connection.ignores));
    record.m_OLDMSG = connection.oldMessages;
    record.m_OLDFOLDER = connection.oldFolder;
    record.m_TEXT[0] = connection.sourceFolder;
    // INT[0] holds 0 when keepEml is set and 1 when it is not.
    record.m_INT[0] = connection.keepEml ? 0 : 1;
    if (const Status updated = record.Update(); !updated)
        return updated;
    return record.m_ID;
}

}  // namespace ConfigSeed
