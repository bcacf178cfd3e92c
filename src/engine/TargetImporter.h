#pragma once

#include "base/Result.h"
#include "base/TaskThread.h"
#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"
#include "engine/RecordInserter.h"
#include "engine/TargetSettings.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class AppSettings;
struct FieldValues;
struct MessageParts;

// Writes the rows of one connection run into its target table. Owns the target connection. The rows of a
// group are held and written at its commit with INSERTs of several rows each, in one transaction: a
// server database then takes a group in a few round trips instead of two for every row. The commit may run
// on a thread of its own (startCommit()) while the next group's rows are collected, so the target's work
// overlaps the run's. A target that rereads its columns for every message writes each row at once instead.
// A failed INSERT closes the connection (the rows being written are then gone), so that the next message
// opens and prepares afresh (a target that went away and came back is picked up within the run); a target
// that cannot be opened then is lost for the run.
class TargetImporter
{
public:
    // An open connection given here is used until it fails; otherwise the first row opens the target.
    explicit TargetImporter(TargetSettings target, OdbcConnectOptions options = {}, OdbcConnection opened = {});
    ~TargetImporter();
    TargetImporter(const TargetImporter&) = delete;
    TargetImporter& operator=(const TargetImporter&) = delete;

    const TargetSettings& target() const { return m_target; }
    const FieldMap& fieldMap() const { return m_target.fields; }
    const OdbcConnection& connection() const { return m_connection; }
    // The file of an SQLite target: as its connection string names it, then as SQLite named it when the
    // target was opened (also one reached through a data source name); empty for other databases.
    const QString& sqliteFile() const { return m_sqliteFile; }

    // The columns of the table read again and merged with the stored rules (the stored map when the
    // target cannot be opened); the INSERT is prepared anew for them.
    void ReloadColumns(const AppSettings& settings);

    // Holds one row for its group's commit. A target that cannot be opened and a statement the target
    // refuses are logged; false then, and the rows held before are gone. Opens and prepares only after
    // the commit in flight, if any, was finished.
    bool InsertRecord(const FieldValues& values, const MessageParts& parts);
    // Writes the held rows and commits them together. On failure they are rolled back. A refused INSERT of
    // a single held row is logged with its statement; of several rows it is not, as the row at fault is
    // not known: rowsRefused() says so, and the caller writes them again one by one. Not while a commit
    // is in flight.
    Status commitRows();
    bool rowsRefused() const { return m_rowsRefused; }
    // Rolls the held rows back.
    void discardRows();

    // commitRows() of the held rows on a thread of its own, then afterCommit there when the commit
    // succeeded, with nothing in between. The rows held from now on are the next group's. One at a time.
    void startCommit(std::function<Status()> afterCommit);
    bool commitInFlight() const { return m_inFlight.valid(); }
    // Open and prepared: rows held now can be written without opening the target again.
    bool ready() const { return m_ready; }
    struct Committed
    {
        Status committed = Status::success();
        bool refused = false;  // as rowsRefused()
        Status afterCommit = Status::success();
    };
    // Waits for the commit in flight.
    Committed finishCommit();
    // The held rows taken out and put back, while the rows of a group whose commit failed are written again
    // one by one.
    std::vector<RowParameters> setRowsAside();
    void restoreRows(std::vector<RowParameters> rows);

    // The rows held since the last commit, and the bytes of their values.
    int heldRows() const { return int(m_held.size()) + m_writtenRows; }
    qint64 heldBytes() const { return m_heldBytes; }
    // From now on every row has an INSERT of its own: for a target that refused an INSERT of several rows
    // whose rows it then took one by one.
    void writeRowsSingly() { m_rowsPerInsert = 1; }

    // The target did not answer within its deadline: every further message would wait as long, so the
    // run goes on with the next connection.
    bool timedOut() const { return m_timedOut; }
    // The target cannot take this run's rows any more: it timed out, or it could not be opened (again),
    // which the next message would find the same way.
    bool lost() const { return m_timedOut || m_openRefused; }

private:
    Status openTarget();
    // The open connection's SQLite file, if any, and transactions of the importer's making.
    Status beginWriting();
    Status prepareColumns();
    Result<OdbcStatement*> insertFor(int rows);
    // Writes rows into the open transaction, counting them in written; closes the connection on failure.
    Status writeRows(const std::vector<RowParameters>& rows, int& written);
    // Writes the rows after the ones already written into the open transaction and commits them all.
    Committed commit(const std::vector<RowParameters>& rows, int written, const std::function<Status()>& afterCommit);
    void closeConnection();
    void closeTarget();

    TargetSettings m_target;
    OdbcConnectOptions m_options;
    OdbcConnection m_connection;
    QString m_sqliteFile;
    std::atomic<bool> m_timedOut = false;
    bool m_openRefused = false;  // only the run's thread opens the target
    bool m_rowsRefused = false;
    // Connection open and INSERT prepared, as the run's thread last knew it: while it is, collecting a row
    // touches neither, so a commit in flight has them to itself.
    bool m_ready = false;
    int m_rowsPerInsert = 0;  // 0 until the columns are known
    std::vector<RowParameters> m_held;
    int m_writtenRows = 0;  // written into the open transaction, not committed yet
    qint64 m_heldBytes = 0;
    std::future<Committed> m_inFlight;
    // The prepared INSERT for each number of rows (index rows - 1); the first is prepared with the columns.
    std::vector<std::unique_ptr<OdbcStatement>> m_inserts;
    QStringList m_columns;
    QString m_insertSql;  // the one-row INSERT, for the log
    // Per field the number of its parameter marker in the INSERT, 0 when it is not in it.
    std::vector<uint32_t> m_paramNumbers;
    TaskThread m_committer;  // last: its task uses everything above
};
