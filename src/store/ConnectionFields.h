#pragma once

#include "base/Result.h"

#include <QString>

class ConfigDatabase;
ConfigDatabase& configDatabase();

// One or two columns of one TAVROLIN_CONNECTS row, found by id. Each call opens the database if it is
// closed and holds its lock for the whole read or read-modify-write. A getter reports nothing: a missing
// row or a database error gives empty texts or leaves the out-parameters untouched. A setter gives the
// failure's text when the row cannot be read or written (and changes nothing); a missing row is no
// failure.

QString GetConnectionName(int id, ConfigDatabase& db = configDatabase());
Status SetConnectionName(int id, const QString& name, ConfigDatabase& db = configDatabase());

// TEXT0, as stored (not trimmed).
QString GetConnectionImapFolder(int id, ConfigDatabase& db = configDatabase());
Status SetConnectionImapFolder(int id, const QString& folder, ConfigDatabase& db = configDatabase());

// OLDMSG and OLDFOLDER.
void GetConnectionOldMessages(int id, int& mode, QString& folder, ConfigDatabase& db = configDatabase());
Status SetConnectionOldMessages(int id, int mode, const QString& folder, ConfigDatabase& db = configDatabase());

// ODBC: the plain connection string (decrypted); stored encrypted.
QString GetConnectionOdbc(int id, ConfigDatabase& db = configDatabase());
Status SetConnectionOdbc(int id, const QString& connectString, ConfigDatabase& db = configDatabase());

// FIELDS: the field map's tagged text.
QString GetConnectionFields(int id, ConfigDatabase& db = configDatabase());
Status SetConnectionFields(int id, const QString& fields, ConfigDatabase& db = configDatabase());

Status SetConnectionSampleMessage(int id, const QString& sample, ConfigDatabase& db = configDatabase());

QString GetConnectionTable(int id, ConfigDatabase& db = configDatabase());
Status SetConnectionTable(int id, const QString& table, ConfigDatabase& db = configDatabase());

// ACCOUNTID and FILTER; an empty FILTER reads as "*".
void GetConnectionAccount(int id, int& accountId, QString& filter, ConfigDatabase& db = configDatabase());
Status SetConnectionAccount(int id, int accountId, const QString& filter, ConfigDatabase& db = configDatabase());
