#pragma once

#include "db/OdbcConnection.h"
#include "engine/FieldLocale.h"
#include "mail/TlsOptions.h"

class AppSettings;

// What the engine takes from the settings, read once where a run or the window's column read starts and
// handed down from there: a setting changed meanwhile counts from the next run.
struct EngineOptions
{
    FieldLocale fieldLocale;
    TlsOptions tls;
    int mailDeadlineMs = 60000;  // one mail exchange (MAILDEADLINE)
    OdbcConnectOptions target;   // every target connection (DBDEADLINE)

    static EngineOptions of(const AppSettings& settings);
};
