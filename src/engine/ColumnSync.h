#pragma once

#include "base/LogSink.h"

class ConfigDatabase;
class OdbcConnection;
struct EngineOptions;

// Brings a connection's FIELDS up to date from its target table: current columns with their types,
// the stored rules kept where the column name matches. True when FIELDS was rewritten; a connection
// whose map was never written, an unreachable target or an unchanged map leave FIELDS alone. Warnings
// about stored column names go to log.
// target: a connection to the target that a run goes on using; opened here when it is closed.
bool RefreshConnectionFields(const EngineOptions& options, const LogLine& log, int connectionId, ConfigDatabase& db,
                             OdbcConnection& target);
bool RefreshConnectionFields(const EngineOptions& options, const LogLine& log, int connectionId, ConfigDatabase& db);
bool RefreshConnectionFields(const EngineOptions& options, const LogLine& log, int connectionId);
