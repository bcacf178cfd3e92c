#pragma once

#include "engine/FieldMap.h"

#include <QString>

class AppSettings;
class PageContext;

// What the field editor opens on: the connection, its stored map and sample, and the column whose group
// is shown alone (empty: every column).
struct FieldEditorInput
{
    int connectionId = -1;
    FieldMap map;
    QString samplePage;
    QString focusColumn;
};

// Opens the field editor on the connection, with the group of focusColumn shown alone (empty: every
// column; a name no longer in the map: none); true
// once its OK saved. A connection without a mailbox account, or whose account is gone, opens nothing
// and says why (text 1380); a connection that cannot be read opens nothing.
bool OpenFieldEditorFor(const AppSettings& settings, PageContext& context, int connectionId,
                        const QString& focusColumn = QString());
