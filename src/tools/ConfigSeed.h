#pragma once

#include "base/Result.h"

#include <QString>

#include <vector>

class ConfigDatabase;

// Writes accounts and connections into a configuration database with the store's own record sets, for
// the demo and for tests that drive the real program.
namespace ConfigSeed {

struct Account
{
    QString email;
    int serverType = 0;  // 0 IMAP, 1 IMAP over TLS, 2 IMAP with STARTTLS, 3 POP3, 4 POP3 over TLS
    QString host;
    int port = 143;
    QString user;
    QString password;
    int maxMessages = 100;
    int mode = 0;  // 1: only messages addressed to the account
};

struct Field
{
    QString column;
    int mode = 1000;      // where the value comes from (1000: text after the start marker)
    QString startMarker;
    QString endMarker;
};

struct Connection
{
    QString name;
    int accountId = -1;
    bool enabled = true;
    QString odbc;      // target connection string (stored encrypted)
    QString table;
    int oldMessages = 0;  // 0 keep, 1 delete, 2 move
    QString oldFolder;
    QString sourceFolder;
    bool keepEml = true;
    QString senders;   // filter lists, ";" separated
    QString subjects;
    QString ignores;
    std::vector<Field> fields;  // the other columns of the table keep their default rules
};

// Opens (creating when needed) the configuration database of a data folder.
Status OpenDatabase(ConfigDatabase& database, const QString& dataFolder);

Result<int> AddAccount(ConfigDatabase& database, const Account& account);
// Reads the target table's columns to build the field map; fails when the target cannot be read.
Result<int> AddConnection(ConfigDatabase& database, const Connection& connection);

}  // namespace ConfigSeed
