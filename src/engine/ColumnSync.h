#pragma once

class AppSettings;
class ConfigDatabase;

// Brings a connection's FIELDS up to date from its target table: current columns with their types,
// the stored rules kept where the column name matches. True when FIELDS was rewritten; a connection
// whose map was never written, an unreachable target or an unchanged map leave FIELDS alone.
bool RefreshConnectionFields(const AppSettings& settings, int connectionId, ConfigDatabase& db);
bool RefreshConnectionFields(const AppSettings& settings, int connectionId);
