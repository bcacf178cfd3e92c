#pragma once

#include "base/LogSink.h"
#include "engine/FieldLocale.h"
#include "engine/FieldMapEntry.h"

#include <QString>

#include <utility>
#include <vector>

// A connection's field map: for every column of its target table what the column is and where its
// value comes from. A plain value: parsed once per run and copied freely; what one message needs at
// run time lives elsewhere (FieldValues, MessageParts, TargetImporter). Its locale is the interface
// language's, given by whoever makes the map.
class FieldMap
{
public:
    FieldMap() = default;
    explicit FieldMap(FieldLocale locale) : m_locale(std::move(locale)) {}

    // The connection's MODE; extraction runs only when it is 0.
    int m_nConnectionMode = 0;
    // Fields in the order of the table's columns.
    std::vector<FieldMapEntry> m_fields;

    int fieldCount() const { return static_cast<int>(m_fields.size()); }

    const FieldLocale& locale() const { return m_locale; }

    // Persistence (FIELDS tagged text). A column name that begins with white space is reported on log.
    void Clear();
    void Load(const QString& fields, const LogLine& log = {});
    void MergeStored(const QString& fields, const LogLine& log);
    QString Save() const;
    // Appends a field with the default rule the column sync gives a new column.
    void AppendColumn(const FieldColumn& column);

    // Proposes start markers for the text fields from the column names. True when one was set.
    bool AutoAssignMarkers(const QString& document);
    // Whether a field has a start marker: without one a run does not connect at all.
    bool HasStartMarker() const;

private:
    FieldLocale m_locale;
};
