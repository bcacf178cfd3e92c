#pragma once

#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"
#include "engine/ParameterBuffer.h"
#include "engine/TargetSettings.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class AppSettings;
struct FieldValues;
struct MessageParts;

// Writes the rows of one connection run into its target table. Owns the target connection and the
// INSERT, which is prepared once on the first message and then only bound and executed for each
// message. Rows are held in one open transaction until commitRows(). A failed INSERT closes the
// connection (the held rows are then gone), so that the next message opens and prepares afresh (a
// target that went away and came back is picked up within the run).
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

    // Inserts one row into the open transaction, where it is held until commitRows(). A target that
    // cannot be opened, a statement the target refuses and a failed INSERT are logged; false then, and
    // the rows held before are gone.
    bool InsertRecord(const FieldValues& values, const MessageParts& parts);
    // Commits the held rows together. On failure they are rolled back; the caller logs it.
    Status commitRows();
    // Rolls the held rows back.
    void discardRows();
    // The rows inserted since the last commit.
    int heldRows() const { return m_heldRows; }

    // The target did not answer within its deadline: every further message would wait as long, so the
    // run goes on with the next connection.
    bool timedOut() const { return m_timedOut; }

private:
    Status openTarget();
    Status prepareInsert();
    Status insertHeld();
    void closeTarget();

    TargetSettings m_target;
    OdbcConnectOptions m_options;
    OdbcConnection m_connection;
    bool m_timedOut = false;
    int m_heldRows = 0;
    std::unique_ptr<OdbcStatement> m_insert;
    QString m_insertSql;
    // Per field the number of its parameter marker in the INSERT, 0 when it is not in it.
    std::vector<uint32_t> m_paramNumbers;
    // The bound values of the last message, freed when the next one binds.
    std::vector<ParameterBuffer> m_buffers;
};
