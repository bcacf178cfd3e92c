#pragma once

#include "pages/PageRef.h"

#include <optional>

class AppSettings;
class PageContext;

// What the connections page and the editor page do alike with one connection.

// Asks first (text 522 and the name); the copy is made whatever it comes to. True when asked Yes.
bool CopyConnectionAsked(PageContext& context, int id);
// Warns first (text 146 and the name); true when the row is gone.
bool DeleteConnectionAsked(PageContext& context, int id);
// The export file chosen, then written; its outcome in a box.
void ExportConnectionChosen(AppSettings& settings, PageContext& context, int id);
// Brings the connection's map up to date from its target, off the window's thread; what follows still
// works on the map as stored when that fails (text 1324 says so).
void RefreshConnectionColumns(AppSettings& settings, PageContext& context, int connectionId);
