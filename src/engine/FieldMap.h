#pragma once

#include "db/OdbcConnection.h"
#include "engine/FieldMapEntry.h"
#include "engine/MessageParts.h"
#include "engine/ParameterBuffer.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class MailMessage;
class OdbcStatement;

// A connection's field map: for every column of its target table what the column is and where its
// value comes from, plus what one import needs at run time (values, parameter buffers, the target
// connection and the parts of the message). Lives for one operation on one thread; not copied.
class FieldMap
{
public:
    FieldMap() = default;
    ~FieldMap();
    FieldMap(const FieldMap&) = delete;
    FieldMap& operator=(const FieldMap&) = delete;

    // The connection's MODE; extraction runs only when it is 0.
    int m_nConnectionMode = 0;
    // Fields in the order of the table's columns.
    std::vector<FieldMapEntry> m_fields;
    // One value text per field once extraction has started.
    QStringList m_values;
    // One buffer per field between PrepareValues and FreeBuffers.
    std::vector<ParameterBuffer> m_paramBuffers;
    // The decrypted target connect string and the target table name.
    QString m_strConnect;
    QString m_strTable;
    // The connection to the target through which the INSERT runs.
    OdbcConnection m_database;
    // Leaves m_database open after a successful INSERT, for the next message of the same run.
    bool m_bKeepTargetOpen = false;
    // The text of the last INSERT.
    QString m_strInsertSql;
    // Per field the number of its parameter marker in the INSERT, 0 when it is not in it.
    std::vector<uint32_t> m_paramNumbers;
    MessageParts m_parts;

    int fieldCount() const { return static_cast<int>(m_fields.size()); }

    // Persistence (FIELDS tagged text).
    void Clear();
    void Load(const QString& fields);
    void MergeStored(const QString& fields);
    QString Save() const;
    // Appends a field with the default rule the column sync gives a new column.
    void AppendColumn(const FieldColumn& column);

    // Opens the target on m_strConnect unless it is open; false when it cannot be opened.
    bool OpenTarget();

    // Extraction: fills m_values from the message text document. With annotated, also writes the
    // document with every found marker and taken value wrapped in tag texts. False when the document is
    // empty or the connection mode is not 0.
    bool ExtractValues(const QString& document, QString* annotated = nullptr);
    // Proposes start markers for the text fields from the column names. True when one was set.
    bool AutoAssignMarkers(const QString& document);

    // Value preparation.
    void ResetValues();
    void PrepareValues();
    void FreeBuffers();

    // The import of one message.
    void LoadMessageParts(const MailMessage& message);
    bool InsertRecord();
    // Binds every parameter of the INSERT to the statement; a failing field is logged and skipped.
    void BindParameters(OdbcStatement& statement);

    // The end marker the current interface language uses as default.
    static QString lineEndToken();
};
