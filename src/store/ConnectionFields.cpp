/*
 * Reads or writes one or two columns of one connection row by id. Each getter goes through
 * readRow, which hands a lambda to ReadConnectionRow and drops its status; each setter hands a
 * lambda to EditConnectionRow and returns its status. Texts kept in binary columns pass through
 * LoadTextFromBinary and StoreTextInBinary, and the connection string also through EncryptText and
 * DecryptText. Setters convert their value before the call, so under the database lock the lambda
 * only assigns.
 */
#include "store/ConnectionFields.h"

#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConnectionRow.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"

namespace {

// The getters give the empty value for a row that cannot be read, as for a missing one; the run reads its
// rows itself where the two must be told apart.
void readRow(ConfigDatabase& db, int id, const std::function<void(CTAVROLIN_CONNECTS&)>& work)
{
    (void)ReadConnectionRow(db, id, work);
}

}  // namespace

QString GetConnectionName(int id, ConfigDatabase& db)
{
    // Stays empty for a missing or unreadable row, because the lambda then never runs.
    QString name;
    readRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { name = rs.m_NAME; });
    return name;
}

Status SetConnectionName(int id, const QString& name, ConfigDatabase& db)
{
    return EditConnectionRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_NAME = name; });
}

QString GetConnectionImapFolder(int id, ConfigDatabase& db)
{
    QString folder;
    readRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { folder = rs.m_TEXT[0]; });
    return folder;
}

Status SetConnectionImapFolder(int id, const QString& folder, ConfigDatabase& db)
{
    return EditConnectionRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_TEXT[0] = folder; });
}

// mode and folder are assigned only inside the lambda, so for a missing or unreadable row they
// keep whatever the caller put in them.
void GetConnectionOldMessages(int id, int& mode, QString& folder, ConfigDatabase& db)
{
    readRow(db, id, [&](CTAVROLIN_CONNECTS& rs) {
        mode = rs.m_OLDMSG;
        folder = rs.m_OLDFOLDER;
    });
}

Status SetConnectionOldMessages(int id, int mode, const QString& folder, ConfigDatabase& db)
{
    return EditConnectionRow(db, id, [&](CTAVROLIN_CONNECTS& rs) {
        rs.m_OLDMSG = mode;
        rs.m_OLDFOLDER = folder;
    });
}

QString GetConnectionOdbc(int id, ConfigDatabase& db)
{
    QString odbc;
    // LoadTextFromBinary gives the stored Base64 text and DecryptText the plain string; a text
    // that does not decrypt comes back empty, with a log line.
    readRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { odbc = DecryptText(LoadTextFromBinary(rs.m_ODBC)); });
    return odbc;
}

Status SetConnectionOdbc(int id, const QString& connectString, ConfigDatabase& db)
{
    // Encrypted before the row is opened; an empty connection string stays empty through
    // EncryptText.
    const QByteArray stored = StoreTextInBinary(EncryptText(connectString));
    return EditConnectionRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_ODBC = stored; });
}

QString GetConnectionFields(int id, ConfigDatabase& db)
{
    QString fields;
    readRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { fields = LoadTextFromBinary(rs.m_FIELDS); });
    return fields;
}

Status SetConnectionFields(int id, const QString& fields, ConfigDatabase& db)
{
    const QByteArray stored = StoreTextInBinary(fields);
    return EditConnectionRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_FIELDS = stored; });
}

Status SetConnectionSampleMessage(int id, const QString& sample, ConfigDatabase& db)
{
    const QByteArray stored = StoreTextInBinary(sample);
    return EditConnectionRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_SAMPLEMESSAGE = stored; });
}

QString GetConnectionTable(int id, ConfigDatabase& db)
{
    QString table;
    readRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { table = rs.m_TABLE; });
    return table;
}

Status SetConnectionTable(int id, const QString& table, ConfigDatabase& db)
{
    return EditConnectionRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_TABLE = table; });
}

void GetConnectionAccount(int id, int& accountId, QString& filter, ConfigDatabase& db)
{
    // As with the old-messages getter, accountId and filter are left untouched when the row cannot
    // be read.
    readRow(db, id, [&](CTAVROLIN_CONNECTS& rs) {
        accountId = rs.m_ACCOUNTID;
        filter = LoadTextFromBinary(rs.m_FILTER);
        // An empty stored FILTER, as AddConnection writes it, reads as "*"; the setter stores what
        // it is given, so writing the read value back turns an empty FILTER into "*".
        if (filter.isEmpty())
            filter = QStringLiteral("*");
    });
}

Status SetConnectionAccount(int id, int accountId, const QString& filter, ConfigDatabase& db)
{
    const QByteArray stored = StoreTextInBinary(filter);
    return EditConnectionRow(db, id, [&](CTAVROLIN_CONNECTS& rs) {
        rs.m_ACCOUNTID = accountId;
        rs.m_FILTER = stored;
    });
}
