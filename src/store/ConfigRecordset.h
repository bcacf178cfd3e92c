#pragma once

#include "base/Result.h"
#include "db/SqlValue.h"
#include "store/FieldExchange.h"
#include "store/RecordFilter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class ConfigDatabase;

// A keyset record set over one table of a configuration database: opening selects the ids that match
// the filter in sort order; each row is read when it becomes current, so no cursor stays open and the
// connection lock is held only inside each call. Changes are written by id with bound parameters; an
// edit writes only the columns whose values changed.
class ConfigRecordset
{
public:
    ConfigRecordset(ConfigDatabase& database, QString defaultTable);
    virtual ~ConfigRecordset() = default;
    ConfigRecordset(const ConfigRecordset&) = delete;
    ConfigRecordset& operator=(const ConfigRecordset&) = delete;

    // Filter and sort, set before Open or Requery.
    RecordFilter m_filter;
    RecordSort m_sort;

    // Opens on the default table, or on a table with the same columns (TAVROLIN_EXPORT).
    Status Open();
    Status Open(const QString& table);
    bool IsOpen() const { return m_open; }
    void Close();
    // Reads the one row with the id and closes the set again; its values stay in the members. False when
    // the row is missing, a failure when it cannot be read.
    Result<bool> TryReadById(int id);
    // False for a missing row and for one that cannot be read alike.
    bool ReadById(int id) { return TryReadById(id).valueOr(false); }
    // Runs the query again with the current filter and sort; the first row becomes current.
    Status Requery();

    bool IsEOF() const;
    bool IsBOF() const;
    int GetRecordCount() const { return static_cast<int>(m_ids.size()); }
    Status MoveNext();
    Status MoveFirst();

    // AddNew: the members get their defaults; Update inserts the row, whose new id is then in the id
    // member and which becomes the current row. Edit: Update writes the changed columns of the current
    // row. CancelUpdate leaves either mode.
    Status AddNew();
    Status Edit();
    Status Update();
    void CancelUpdate();
    // Deletes the current row; MoveNext goes on to the next.
    Status Delete();
    // Inserts the members as a new row of the default table without opening the set (the caller
    // starts from the defaults); the id member gets the new id. One statement, kept prepared.
    Status Insert();

    const QString& tableName() const { return m_table; }

protected:
    // Binds the members in column order (the first is ID); light sets stop early.
    virtual void DoFieldExchange(FieldExchange& fx) = 0;
    virtual void SetDefaults() = 0;
    virtual int& IdField() = 0;

private:
    enum class EditMode { None, AddNew, Edit };

    Status query();
    Status loadCurrent();
    Result<int64_t> insertRow(const QString& table);
    QStringList boundColumns();
    QString insertSql(const QString& table, size_t columnCount);
    std::vector<SqlValue> storeValues();

    ConfigDatabase& m_db;
    QString m_defaultTable;
    QString m_table;
    bool m_open = false;
    std::vector<int64_t> m_ids;
    size_t m_pos = 0;
    bool m_deleted = false;
    EditMode m_editMode = EditMode::None;
    std::vector<SqlValue> m_editSnapshot;
};
