#pragma once

#include "base/Result.h"
#include "store/ServerType.h"

#include <QString>

#include <vector>

class ConfigDatabase;
ConfigDatabase& configDatabase();

// One account as the lists show it.
struct AccountEntry
{
    int id = 0;
    QString email;
    int serverType = 0;  // as stored; may lie outside ServerType
    QString server;
};

// What the server detection found for a new account.
struct NewAccount
{
    QString address;
    QString server;
    ServerType serverType = ServerType::ImapSsl;
    int port = 993;
};

// The values of the account dialog, with the credentials in clear: they live only as long as the dialog.
struct AccountSettings
{
    ServerType serverType = ServerType::ImapSsl;
    QString server;
    int port = 993;
    QString user;
    QString password;
    QString email;
    bool onlyToThisAddress = false;  // MODE 1
};

// The record operations behind the accounts page. Each opens the database when it is closed and holds
// its lock throughout.

enum class AccountList {
    MailAccounts,  // TYPE 0, by address: the accounts page
    All,           // every TYPE, by address: the account choice of the connection dialogs
};
// Without a database the list is empty; a failing query is a failure with its text.
Result<std::vector<AccountEntry>> ReadAccounts(AccountList which, ConfigDatabase& db = configDatabase());

// A new row with TYPE 0, MODE 0, MAXMSG 100 and what the detection found; USER and PASS stay empty. Gives
// the id the database generated. The placeholder address is refused.
Result<int> InsertAccount(const NewAccount& account, ConfigDatabase& db = configDatabase());

// The row's values for the dialog, user and password decrypted; empty when no row has the id.
Result<std::optional<AccountSettings>> ReadAccountSettings(int id, ConfigDatabase& db = configDatabase());

// Writes the dialog's values with the credentials encrypted and TYPE 0; MAXMSG and the reserve columns
// keep their values. A missing row is no failure (nothing to write).
Status SaveAccountSettings(int id, const AccountSettings& account, ConfigDatabase& db = configDatabase());

// Removes the one row; connections and journal rows keep the id. True also when no row has the id.
bool DeleteAccount(int id, ConfigDatabase& db = configDatabase());

// EMAIL of the account, empty when not found; serverType gets SERVERTYPE only when the row was read.
QString GetAccountEmail(int id, int* serverType = nullptr, ConfigDatabase& db = configDatabase());

// The port a server type uses by default.
int DefaultPort(ServerType type);
