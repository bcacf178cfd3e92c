#pragma once

#include "engine/FieldMapEntry.h"

#include <QString>

#include <vector>

// A connection's field map: for every column of its target table what the column is and where its
// value comes from. A plain value: parsed once per run and copied freely; what one message needs at
// run time lives elsewhere (FieldValues, MessageParts, TargetImporter).
class FieldMap
{
public:
    // The connection's MODE; extraction runs only when it is 0.
    int m_nConnectionMode = 0;
    // Fields in the order of the table's columns.
    std::vector<FieldMapEntry> m_fields;

    int fieldCount() const { return static_cast<int>(m_fields.size()); }

    // Persistence (FIELDS tagged text).
    void Clear();
    void Load(const QString& fields);
    void MergeStored(const QString& fields);
    QString Save() const;
    // Appends a field with the default rule the column sync gives a new column.
    void AppendColumn(const FieldColumn& column);

    // Proposes start markers for the text fields from the column names. True when one was set.
    bool AutoAssignMarkers(const QString& document);
    // Whether a field has a start marker: without one a run does not connect at all.
    bool HasStartMarker() const;

    // The end marker the current interface language uses as default.
    static QString lineEndToken();
};
