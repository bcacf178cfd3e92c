#pragma once

#include <QString>

class ConfigDatabase;
ConfigDatabase& configDatabase();

// One or two columns of one TAVROLIN_CONNECTS row, found by id. Each call opens the database if it is
// closed and holds its lock for the whole read or read-modify-write. Nothing is reported: a missing
// row or a database error gives empty texts (getters), leaves the out-parameters untouched, or
// changes nothing (setters).

QString GetConnectionName(int id, ConfigDatabase& db = configDatabase());
void SetConnectionName(int id, const QString& name, ConfigDatabase& db = configDatabase());

// TEXT0, as stored (not trimmed).
QString GetConnectionImapFolder(int id, ConfigDatabase& db = configDatabase());
void SetConnectionImapFolder(int id, const QString& folder, ConfigDatabase& db = configDatabase());

// OLDMSG and OLDFOLDER.
void GetConnectionOldMessages(int id, int& mode, QString& folder, ConfigDatabase& db = configDatabase());
void SetConnectionOldMessages(int id, int mode, const QString& folder, ConfigDatabase& db = configDatabase());

// ODBC: the plain connection string (decrypted); stored encrypted.
QString GetConnectionOdbc(int id, ConfigDatabase& db = configDatabase());
void SetConnectionOdbc(int id, const QString& connectString, ConfigDatabase& db = configDatabase());

// FIELDS: the field map's tagged text.
QString GetConnectionFields(int id, ConfigDatabase& db = configDatabase());
void SetConnectionFields(int id, const QString& fields, ConfigDatabase& db = configDatabase());

void SetConnectionSampleMessage(int id, const QString& sample, ConfigDatabase& db = configDatabase());

QString GetConnectionTable(int id, ConfigDatabase& db = configDatabase());
void SetConnectionTable(int id, const QString& table, ConfigDatabase& db = configDatabase());

// ACCOUNTID and FILTER; an empty FILTER reads as "*".
void GetConnectionAccount(int id, int& accountId, QString& filter, ConfigDatabase& db = configDatabase());
void SetConnectionAccount(int id, int accountId, const QString& filter, ConfigDatabase& db = configDatabase());
