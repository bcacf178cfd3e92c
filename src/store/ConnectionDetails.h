#pragma once

#include "base/Result.h"

#include <QString>

#include <optional>

class ConfigDatabase;
ConfigDatabase& configDatabase();

// Every setting of one connection as its editor page shows it: stored texts read back, the target string
// decrypted (an undecryptable one reads as empty), the other columns as stored.
struct ConnectionDetails
{
    int id = 0;
    QString name;
    int enabled = 0;     // ENABLED as stored; non-zero counts as enabled
    int accountId = -1;
    QString filter;      // the filter's tagged text
    QString targetString;
    QString table;
    QString fields;      // the field map's tagged text
    int oldMessageMode = 0;  // OLDMSG as stored
    QString oldMessageFolder;
    QString sourceFolder;    // TEXT0
    int saveEmlFlag = 0;     // INT0: 1 keeps no .eml copy
};

// The row in one read; none when no row has the id, a failure with its text when it cannot be read.
Result<std::optional<ConnectionDetails>> ReadConnectionDetails(int id, ConfigDatabase& db = configDatabase());
