#pragma once

#include "base/LogSink.h"
#include "base/Result.h"

class ConfigDatabase;
class OdbcConnection;
struct EngineOptions;

// Brings a connection's FIELDS up to date from its target table: current columns with their types,
// the stored rules kept where the column name matches. True when FIELDS was rewritten, false when the map
// was never written or did not change; a target that cannot be opened or described fails with the
// driver's text. Only a rewrite touches FIELDS. Warnings about stored column names go to log.
// target: a connection to the target that a run goes on using; opened here when it is closed.
Result<bool> RefreshConnectionFields(const EngineOptions& options, const LogLine& log, int connectionId,
                                     ConfigDatabase& db, OdbcConnection& target);
// On a read-only connection of its own.
Result<bool> RefreshConnectionFields(const EngineOptions& options, const LogLine& log, int connectionId,
                                     ConfigDatabase& db);
Result<bool> RefreshConnectionFields(const EngineOptions& options, const LogLine& log, int connectionId);
