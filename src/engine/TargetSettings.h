#pragma once

#include "engine/FieldMap.h"

#include <QString>

class CTAVROLIN_CONNECTS;

// What a connection run needs of its target, read from the connection row once per run: the
// decrypted connect string, the table and the parsed field map.
struct TargetSettings
{
    QString connectString;
    QString table;
    QString storedFields;  // FIELDS as stored, merged into columns read again
    FieldMap fields;

    static TargetSettings of(const CTAVROLIN_CONNECTS& connection);

    // Excel sheets gain columns freely: their columns are read again for every message.
    bool rereadsColumnsPerMessage() const { return connectString.contains(QStringLiteral("*.xls")); }
};
