#pragma once

#include "base/Result.h"
#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"
#include "engine/RecordInserter.h"
#include "engine/TargetSettings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class AppSettings;
struct FieldValues;
struct MessageParts;

// Writes the rows of one connection run into its target table. Owns the target connection. The rows of a
// group are held and written at commitRows() with INSERTs of several rows each, in one transaction: a
// server database then takes a group in a few round trips instead of two for every row. A target that
// rereads its columns for every message writes each row at once instead. A failed INSERT closes the
// connection (the held rows are then gone), so that the next message opens and prepares afresh (a target
// that went away and came back is picked up within the run).
class TargetImporter
{
public:
    explicit TargetImporter(TargetSettings target, OdbcConnectOptions options = {});
    ~TargetImporter();
    TargetImporter(const TargetImporter&) = delete;
    TargetImporter& operator=(const TargetImporter&) = delete;

    const TargetSettings& target() const { return m_target; }
    const FieldMap& fieldMap() const { return m_target.fields; }
    const OdbcConnection& connection() const { return m_connection; }

    // The columns of the table read again and merged with the stored rules (the stored map when the
    // target cannot be opened); the INSERT is prepared anew for them.
    void ReloadColumns(const AppSettings& settings);

    // Holds one row for commitRows(). A target that cannot be opened and a statement the target refuses
    // are logged; false then, and the rows held before are gone.
    bool InsertRecord(const FieldValues& values, const MessageParts& parts);
    // Writes the held rows and commits them together. On failure they are rolled back. A refused INSERT of
    // a single held row is logged with its statement; of several rows it is not, as the row at fault is
    // not known: rowsRefused() says so, and the caller writes them again one by one.
    Status commitRows();
    bool rowsRefused() const { return m_rowsRefused; }
    // Rolls the held rows back.
    void discardRows();
    // The rows held since the last commit, and the bytes of their values.
    int heldRows() const { return int(m_held.size()) + m_writtenRows; }
    qint64 heldBytes() const { return m_heldBytes; }
    // From now on every row has an INSERT of its own: for a target that refused an INSERT of several rows
    // whose rows it then took one by one.
    void writeRowsSingly() { m_rowsPerInsert = 1; }

    // The target did not answer within its deadline: every further message would wait as long, so the
    // run goes on with the next connection.
    bool timedOut() const { return m_timedOut; }

private:
    Status openTarget();
    Status prepareColumns();
    Result<OdbcStatement*> insertFor(int rows);
    Status writeHeldRows();
    void closeTarget();

    TargetSettings m_target;
    OdbcConnectOptions m_options;
    OdbcConnection m_connection;
    bool m_timedOut = false;
    bool m_rowsRefused = false;
    int m_rowsPerInsert = 0;  // 0 until the columns are known
    std::vector<RowParameters> m_held;
    int m_writtenRows = 0;  // written into the open transaction, not committed yet
    qint64 m_heldBytes = 0;
    // The prepared INSERT for each number of rows (index rows - 1); the first is prepared with the columns.
    std::vector<std::unique_ptr<OdbcStatement>> m_inserts;
    QStringList m_columns;
    QString m_insertSql;  // the one-row INSERT, for the log
    // Per field the number of its parameter marker in the INSERT, 0 when it is not in it.
    std::vector<uint32_t> m_paramNumbers;
};
