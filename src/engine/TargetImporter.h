#pragma once

#include "base/LogSink.h"
#include "base/Result.h"
#include "base/TaskThread.h"
#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"
#include "engine/CommitGroup.h"
#include "engine/RecordInserter.h"
#include "engine/RowSink.h"
#include "engine/TargetSettings.h"
#include "engine/TransactionMarks.h"
#include "engine/XaTransaction.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <vector>

class AppSettings;
struct FieldValues;
struct MessageParts;

// Writes the rows of one connection run into its target table. Owns the target connection. A commit
// group's rows are written with INSERTs of several rows each, in one transaction: a server database then
// takes a group in a few round trips instead of two for every row. While a group is committed on a thread
// of its own, the run's thread only makes rows (which touches neither the connection nor the statements).
// A failure other than the target's refusal of the rows closes the connection, so that the next group
// opens and prepares afresh (a target that went away and came back is picked up within the run); a
// target that cannot be opened then is lost for the run.
class TargetImporter : public RowSink
{
public:
    // An open connection given here is used until it fails; otherwise makeReady() opens the target. log
    // takes the lines of values that cannot be bound and of the field map.
    explicit TargetImporter(TargetSettings target, OdbcConnectOptions options = {}, OdbcConnection opened = {},
                            LogLine log = addLogLine);
    ~TargetImporter() override;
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

    // Open and prepared as the run's thread last knew it (a commit running on its thread may close the
    // connection): rows can be made.
    bool ready() const { return m_ready; }
    // Opens the target if needed and prepares the INSERT, after the commit in flight, if any, ended (see
    // finishCommit()). The failure's text is the line to log: of kind Refused when the INSERT could not be
    // prepared, else the target could not be opened and is lost for the run.
    Status makeReady();
    // The row of one message, for a ready importer.
    RowParameters makeRow(const FieldValues& values, const MessageParts& parts) const;
    // Whether the map writes a value that tells a message's row from any other's (FieldIdentifiesMessage).
    bool identifiesMessages() const;
    // The rows of the table holding the identifying values of this row, for a ready importer with no
    // commit in flight.
    Result<int> countRowsLike(const RowParameters& row);
    // The one-row INSERT, for the line of a refused row.
    const QString& insertSql() const { return m_insertSql; }

    Status writeRows(const std::vector<const RowParameters*>& rows) override;
    Status commitRows() override;
    Status discardRows() override;
    Result<QString> prepareCommit(const RecordFirst& recordFirst) override;
    // What the target says of the commit of an earlier try of a message whose row is row, for a ready
    // importer with no commit in flight.
    MarkedCommit commitOutcome(const QString& mark, const RowParameters& row);

    // Commits the group on the importer's thread while the run makes the next group's rows; the group
    // and the record stay untouched until finishCommit() gave its outcome. One at a time.
    void startCommit(const CommitGroup& group, CommitRecord* record);
    bool commitInFlight() const { return m_inFlight.valid(); }
    // Waits for the commit in flight; an empty outcome without one.
    CommitGroup::Outcome finishCommit();
    // Commits the group on the calling thread, with no commit in flight.
    CommitGroup::Outcome commitNow(const CommitGroup& group, CommitRecord* record);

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
    // Rows from next on that one INSERT takes: at most m_rowsPerInsert, and within the server's packet limit.
    Result<int> rowsForInsert(const std::vector<const RowParameters*>& rows, int next) const;
    // The second phase of an XA commit; a failure leaves the prepared rows to the next run's question.
    Status commitPrepared();
    // A marked commit whose outcome the target did not confirm: the connection is closed, and the rows
    // are neither rolled back nor written again (a failure of kind Failed, or TimedOut).
    Status uncertainCommit(const Status& failed);
    void endTransaction();
    // Whether the table holds rows rows written by the PostgreSQL transaction whose 32-bit ids ran from
    // firstId to lastId, one of them with row's values.
    bool holdsRowsOf(qint64 firstId, qint64 lastId, int rows, const RowParameters& row);
    // A failure that is not the target's answer to the rows ends the connection.
    Status closeUnlessRefused(Status failed);
    void closeConnection();

    TargetSettings m_target;
    OdbcConnectOptions m_options;
    LogLine m_log;
    OdbcConnection m_connection;
    QString m_sqliteFile;
    TransactionMarks m_marks;
    XaTransaction m_xa;  // used where m_marks.usesXa()
    QString m_mark;  // of the open transaction, once prepareCommit() gave it
    std::map<QString, MarkedCommit> m_outcomes;  // the answers for XA marks: a question may end its transaction
    int m_rowsWritten = 0;  // into the open transaction
    qint64 m_packetLimit = 0;  // the largest statement a MariaDB or MySQL server takes, 0 where none is known
    std::atomic<bool> m_timedOut = false;
    bool m_openRefused = false;  // only the run's thread opens the target
    bool m_ready = false;  // only the run's thread changes it
    int m_rowsPerInsert = 0;  // 0 until the columns are known
    // The prepared INSERT for each number of rows (index rows - 1); the first is prepared with the columns.
    std::vector<std::unique_ptr<OdbcStatement>> m_inserts;
    QStringList m_columns;
    QString m_insertSql;  // the one-row INSERT, for the log
    // Per field the number of its parameter marker in the INSERT, 0 when it is not in it.
    std::vector<uint32_t> m_paramNumbers;
    std::future<CommitGroup::Outcome> m_inFlight;
    TaskThread m_committer;  // last: its task uses everything above
};
