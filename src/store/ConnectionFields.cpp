#include "store/ConnectionFields.h"

#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"

#include <functional>

namespace {

// Opens the row by id (the lock held throughout) and hands it to work when it was found.
void withConnection(ConfigDatabase& db, int id, const std::function<void(CTAVROLIN_CONNECTS&)>& work)
{
    auto guard = db.lock();
    if (!db.open())
        return;
    CTAVROLIN_CONNECTS rs(db);
    rs.m_filter = RecordFilter::byId(id);
    if (!rs.Open().ok())
        return;
    if (!rs.IsEOF())
        work(rs);
    rs.Close();
}

// Edit, change, update; a failure leaves the row as it was.
void editConnection(ConfigDatabase& db, int id, const std::function<void(CTAVROLIN_CONNECTS&)>& change)
{
    withConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) {
        if (!rs.Edit().ok())
            return;
        change(rs);
        if (!rs.Update().ok())
            rs.CancelUpdate();
    });
}

}  // namespace

QString GetConnectionName(int id, ConfigDatabase& db)
{
    QString name;
    withConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) { name = rs.m_NAME; });
    return name;
}

void SetConnectionName(int id, const QString& name, ConfigDatabase& db)
{
    editConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_NAME = name; });
}

QString GetConnectionImapFolder(int id, ConfigDatabase& db)
{
    QString folder;
    withConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) { folder = rs.m_TEXT[0]; });
    return folder;
}

void SetConnectionImapFolder(int id, const QString& folder, ConfigDatabase& db)
{
    editConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_TEXT[0] = folder; });
}

void GetConnectionOldMessages(int id, int& mode, QString& folder, ConfigDatabase& db)
{
    withConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) {
        mode = rs.m_OLDMSG;
        folder = rs.m_OLDFOLDER;
    });
}

void SetConnectionOldMessages(int id, int mode, const QString& folder, ConfigDatabase& db)
{
    editConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) {
        rs.m_OLDMSG = mode;
        rs.m_OLDFOLDER = folder;
    });
}

QString GetConnectionOdbc(int id, ConfigDatabase& db)
{
    QString odbc;
    withConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) { odbc = DecryptText(LoadTextFromBinary(rs.m_ODBC)); });
    return odbc;
}

void SetConnectionOdbc(int id, const QString& connectString, ConfigDatabase& db)
{
    const QByteArray stored = StoreTextInBinary(EncryptText(connectString));
    editConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_ODBC = stored; });
}

QString GetConnectionFields(int id, ConfigDatabase& db)
{
    QString fields;
    withConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) { fields = LoadTextFromBinary(rs.m_FIELDS); });
    return fields;
}

void SetConnectionFields(int id, const QString& fields, ConfigDatabase& db)
{
    const QByteArray stored = StoreTextInBinary(fields);
    editConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_FIELDS = stored; });
}

void SetConnectionSampleMessage(int id, const QString& sample, ConfigDatabase& db)
{
    const QByteArray stored = StoreTextInBinary(sample);
    editConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_SAMPLEMESSAGE = stored; });
}

QString GetConnectionTable(int id, ConfigDatabase& db)
{
    QString table;
    withConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) { table = rs.m_TABLE; });
    return table;
}

void SetConnectionTable(int id, const QString& table, ConfigDatabase& db)
{
    editConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_TABLE = table; });
}

void GetConnectionAccount(int id, int& accountId, QString& filter, ConfigDatabase& db)
{
    withConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) {
        accountId = rs.m_ACCOUNTID;
        filter = LoadTextFromBinary(rs.m_FILTER);
        if (filter.isEmpty())
            filter = QStringLiteral("*");
    });
}

void SetConnectionAccount(int id, int accountId, const QString& filter, ConfigDatabase& db)
{
    const QByteArray stored = StoreTextInBinary(filter);
    editConnection(db, id, [&](CTAVROLIN_CONNECTS& rs) {
        rs.m_ACCOUNTID = accountId;
        rs.m_FILTER = stored;
    });
}
