#include "engine/TargetImporter.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "db/ConnectionStringMask.h"
#include "db/SqliteFileSync.h"
#include "engine/FieldValues.h"
#include "engine/MessageParts.h"
#include "engine/RecordInserter.h"
#include "engine/TableColumns.h"
#include "engine/ValuePrep.h"
#include "store/MessageTextHelpers.h"

#include <QStringList>

#include <algorithm>

TargetImporter::TargetImporter(TargetSettings target, OdbcConnectOptions options, OdbcConnection opened)
    : m_target(std::move(target)), m_options(options), m_sqliteFile(SqliteDatabasePath(m_target.connectString))
{
    if (!opened.isOpen())
        return;
    m_connection = std::move(opened);
    if (!beginWriting())
        m_connection.close();  // the first row opens the target anew and says why that fails
}

namespace {

// Parameters of one INSERT at most: the lowest limit among common databases (SQLite before 3.32).
constexpr int kMaxParameters = 999;
// Rows of one INSERT at most: a commit group.
constexpr int kMaxRowsPerInsert = 16;

}  // namespace

TargetImporter::~TargetImporter()
{
    if (m_inFlight.valid())
        m_inFlight.wait();
    closeTarget();
}

void TargetImporter::closeConnection()
{
    m_inserts.clear();  // the statement handles go before their connection
    m_connection.close();
}

void TargetImporter::closeTarget()
{
    closeConnection();
    m_writtenRows = 0;  // an open transaction ends with its connection
    m_ready = false;
    m_held.clear();
    m_heldBytes = 0;
}

Status TargetImporter::openTarget()
{
    if (const Status opened = OpenTargetConnection(m_connection, m_target.connectString, m_options); !opened)
        return opened;
    return beginWriting();
}

Status TargetImporter::beginWriting()
{
    if (QString file = SqliteMainFile(m_connection); !file.isEmpty())
        m_sqliteFile = std::move(file);
    return m_connection.setAutoCommit(false);
}

void TargetImporter::ReloadColumns(const AppSettings& settings)
{
    const QString fields = ReadTableColumns(settings, m_target.connectString, m_target.table, m_target.storedFields);
    // Each message starts from the stored map when the columns cannot be read.
    m_target.fields.Load(fields.isEmpty() ? m_target.storedFields : fields);
    m_inserts.clear();
    m_ready = false;
}

Status TargetImporter::prepareColumns()
{
    if (!m_inserts.empty())
        return Status::success();
    m_columns.clear();
    m_paramNumbers.assign(m_target.fields.m_fields.size(), 0);
    for (size_t i = 0; i < m_target.fields.m_fields.size(); ++i) {
        const FieldMapEntry& field = m_target.fields.m_fields[i];
        if (!FieldTakesPart(field))
            continue;
        m_columns << field.column.name;
        m_paramNumbers[i] = static_cast<uint32_t>(m_columns.size());
    }
    if (m_rowsPerInsert != 1)
        m_rowsPerInsert = std::clamp(kMaxParameters / std::max<int>(1, m_columns.size()), 1, kMaxRowsPerInsert);
    m_insertSql = BuildInsertSql(m_connection.identifierQuoteChar(), m_target.table, m_columns);
    m_inserts.resize(static_cast<size_t>(kMaxRowsPerInsert));
    const Result<OdbcStatement*> single = insertFor(1);
    if (!single)
        m_inserts.clear();
    return single.status();
}

Result<OdbcStatement*> TargetImporter::insertFor(int rows)
{
    std::unique_ptr<OdbcStatement>& insert = m_inserts.at(static_cast<size_t>(rows - 1));
    if (!insert) {
        auto statement = std::make_unique<OdbcStatement>(m_connection);
        const QString sql = rows == 1 ? m_insertSql
                                      : BuildInsertSql(m_connection.identifierQuoteChar(), m_target.table, m_columns, rows);
        if (const Status prepared = statement->prepare(sql); !prepared)
            return Result<OdbcStatement*>::failure(prepared.error());
        insert = std::move(statement);
    }
    return insert.get();
}

bool TargetImporter::InsertRecord(const FieldValues& values, const MessageParts& parts)
{
    if (!m_ready) {
        if (m_inFlight.valid())
            return false;  // the caller finishes the commit in flight first
        if (!m_connection.isOpen()) {
            if (const Status opened = openTarget(); !opened) {
                appSettings().AddLogLine(lang(1437) + QLatin1Char(' ') + MaskConnectionPasswords(m_target.connectString)
                                         + QStringLiteral(" E: ") + FlattenWhitespace(opened.error()));
                m_timedOut = m_connection.timedOut();
                m_openRefused = true;
                closeTarget();
                return false;
            }
        }
        if (const Status prepared = prepareColumns(); !prepared) {
            appSettings().AddLogLine(lang(1420) + QLatin1Char(' ') + FlattenWhitespace(prepared.error())
                                     + QStringLiteral(" SQL: ") + m_insertSql);
            return false;
        }
        m_ready = true;
    }
    const std::vector<ParameterBuffer> buffers = PrepareValues(m_target.fields, values.values, parts);
    m_held.push_back(CollectRowParameters(m_target.fields, m_paramNumbers, buffers, parts));
    m_heldBytes += BoundBytes(m_held.back());
    // The next message may read other columns: its row cannot wait for this one's.
    if (m_target.rereadsColumnsPerMessage()) {
        const std::vector<RowParameters> rows = std::exchange(m_held, {});
        m_heldBytes = 0;
        if (!writeRows(rows, m_writtenRows)) {
            closeTarget();
            return false;
        }
    }
    return true;
}

Status TargetImporter::writeRows(const std::vector<RowParameters>& rows, int& written)
{
    const int rowCount = int(rows.size());
    for (int next = 0; next < rowCount;) {
        const int count = std::min(rowCount - next, std::max(1, m_rowsPerInsert));
        Result<OdbcStatement*> insert = insertFor(count);
        Status done = insert.status();
        if (done) {
            OdbcStatement& statement = *insert.value();
            statement.resetParameters();
            for (int r = 0; r < count; ++r)
                BindRow(statement, m_target.fields, rows[size_t(next + r)], uint32_t(r * m_columns.size()));
            done = statement.execute();
            statement.resetParameters();  // the values go now, not with the next group
        }
        if (!done) {
            // The row at fault is known when one row was written; of several, the caller writes each again.
            if (rowCount == 1)
                appSettings().AddLogLine(lang(1420) + QLatin1Char(' ') + FlattenWhitespace(done.error())
                                         + QStringLiteral(" SQL: ") + m_insertSql);
            m_timedOut = m_connection.timedOut();
            // A failed INSERT may mean a broken connection, and a driver may roll back the whole
            // transaction: the rows written go with it, and the next message opens a fresh connection.
            closeConnection();
            written = 0;
            return done;
        }
        next += count;
        written += count;
    }
    return Status::success();
}

TargetImporter::Committed TargetImporter::commit(const std::vector<RowParameters>& rows, int written,
                                                 const std::function<Status()>& afterCommit)
{
    Committed result;
    if (rows.empty() && written == 0)
        return result;
    if (m_inserts.empty()) {
        result.committed = Status::failure(QStringLiteral("The target connection is not open."));
        return result;
    }
    if (Status inserted = writeRows(rows, written); !inserted) {
        result.committed = inserted;
        result.refused = true;
        return result;
    }
    // An explicit commit: an INSERT cut off from a frozen server is rolled back when the server resumes,
    // so only a commit in flight leaves its outcome open.
    result.committed = m_connection.commit();
    if (!result.committed) {
        m_timedOut = m_connection.timedOut();
        closeConnection();
        return result;
    }
    if (afterCommit)
        result.afterCommit = afterCommit();
    return result;
}

Status TargetImporter::commitRows()
{
    const std::vector<RowParameters> rows = std::exchange(m_held, {});
    m_heldBytes = 0;
    const Committed done = commit(rows, std::exchange(m_writtenRows, 0), {});
    m_rowsRefused = done.refused;
    if (!done.committed)
        closeTarget();
    return done.committed;
}

void TargetImporter::startCommit(std::function<Status()> afterCommit)
{
    // The thread has the connection to itself: the run's thread collects rows without touching it.
    m_inFlight = m_committer.run([this, rows = std::exchange(m_held, {}), afterCommit = std::move(afterCommit)] {
        return commit(rows, 0, afterCommit);
    });
    m_heldBytes = 0;
}

TargetImporter::Committed TargetImporter::finishCommit()
{
    if (!m_inFlight.valid())
        return {};
    Committed done = m_inFlight.get();
    m_rowsRefused = done.refused;
    if (!done.committed)
        m_ready = false;  // its connection was closed: the next row opens a fresh one
    return done;
}

std::vector<RowParameters> TargetImporter::setRowsAside()
{
    m_heldBytes = 0;
    return std::exchange(m_held, {});
}

void TargetImporter::restoreRows(std::vector<RowParameters> rows)
{
    for (RowParameters& row : rows) {
        m_heldBytes += BoundBytes(row);
        m_held.push_back(std::move(row));
    }
}

void TargetImporter::discardRows()
{
    m_held.clear();
    m_heldBytes = 0;
    if (m_writtenRows > 0 && !m_connection.rollback().ok())
        closeTarget();
    m_writtenRows = 0;
}
