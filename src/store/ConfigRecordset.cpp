/*
 * A generic record set over one configuration table. Opening runs a query that keeps only the
 * matching IDs, in filter and sort order, and each move loads the row at the current position by
 * that id. A subclass supplies DoFieldExchange, whose column order the describe, load and store
 * passes share with ID first, plus SetDefaults and IdField. Changes go through AddNew or Edit and
 * then Update. Each database step takes the database lock.
 */
#include "store/ConfigRecordset.h"

#include "db/OdbcStatement.h"
#include "store/ConfigDatabase.h"
#include "store/ConfigSchema.h"

#include <map>
#include <tuple>
#include <typeindex>
#include <typeinfo>

namespace {

Status notOpen()
{
    return Status::failure(QStringLiteral("The record set is not open."));
}

Status noDatabase()
{
    return Status::failure(QStringLiteral("The configuration database is not open."));
}

// The table name goes into the SQL text as it is, so only names for which ConfigTableColumns gives
// columns are opened.
bool isKnownTable(const QString& table)
{
    return !ConfigTableColumns(table).empty();
}

QString bracketed(const QStringList& columns)
{
    QStringList parts;
    for (const QString& c : columns)
        parts << QLatin1Char('[') + c + QLatin1Char(']');
    return parts.join(QLatin1Char(','));
}

}  // namespace

ConfigRecordset::ConfigRecordset(ConfigDatabase& database, QString defaultTable)
    : m_db(database), m_defaultTable(std::move(defaultTable))
{
}

QStringList ConfigRecordset::boundColumns()
{
    FieldExchange fx(FieldExchange::Mode::Describe);
    DoFieldExchange(fx);
    return fx.columns();
}

// Values come in the same order as boundColumns, so index i of each names and holds the same
// column.
std::vector<SqlValue> ConfigRecordset::storeValues()
{
    FieldExchange fx(FieldExchange::Mode::Store);
    DoFieldExchange(fx);
    return std::move(fx.values());
}

Status ConfigRecordset::Open()
{
    return Open(m_defaultTable);
}

Status ConfigRecordset::Open(const QString& table)
{
    // Closing first makes a reopen start at position 0 with no pending edit; an unknown table or a
    // failed query leaves the set closed.
    Close();
    if (!isKnownTable(table))
        return Status::failure(QStringLiteral("Unknown table: %1").arg(table));
    m_table = table;
    Status status = query();
    m_open = status.ok();
    return status;
}

void ConfigRecordset::Close()
{
    m_open = false;
    m_ids.clear();
    m_pos = 0;
    m_deleted = false;
    m_editMode = EditMode::None;
    m_editSnapshot.clear();
}

// Sets the filter and reads the row into the fields if one exists, then closes the set. found is
// taken before Close, and a failed open gives its failure instead.
Result<bool> ConfigRecordset::TryReadById(int id)
{
    m_filter = RecordFilter::byId(id);
    const Status opened = Open();
    const bool found = !IsEOF();
    Close();
    if (!opened)
        return opened;
    return found;
}

Status ConfigRecordset::Requery()
{
    if (!m_open)
        return notOpen();
    m_editMode = EditMode::None;
    return query();
}

// Two steps: one SELECT of the matching IDs, then loadCurrent for the first. The SQL is built
// before the lock is taken, with filter values passed as parameters and names checked against the
// table's columns.
Status ConfigRecordset::query()
{
    m_ids.clear();
    m_pos = 0;
    m_deleted = false;
    const QStringList allowed = ConfigTableColumnNames(m_table);
    std::vector<SqlValue> values;
    QString sql = QStringLiteral("SELECT [ID] FROM ") + m_table;
    if (!m_filter.isEmpty()) {
        Result<QString> where = m_filter.toSql(allowed, values);
        if (!where.ok())
            return where.status();
        sql += QStringLiteral(" WHERE ") + where.value();
    }
    if (!m_sort.isEmpty()) {
        Result<QString> order = m_sort.toSql(allowed);
        if (!order.ok())
            return order.status();
        sql += QStringLiteral(" ORDER BY ") + order.value();
    }

    auto lock = m_db.lock();
    if (!m_db.isOpen())
        return noDatabase();
    OdbcStatement statement(m_db.connection());
    if (Status status = statement.execute(sql, values); !status.ok())
        return status;
    for (;;) {
        Result<bool> row = statement.fetch();
        if (!row.ok())
            return row.status();
        if (!row.value())
            break;
        Result<SqlValue> id = statement.value(1, SqlValue::Kind::Int64);
        if (!id.ok())
            return id.status();
        m_ids.push_back(id.value().toInt64());
    }
    statement.closeCursor();
    // No match leaves the set open and at EOF.
    return m_ids.empty() ? Status::success() : loadCurrent();
}

// Reads every bound column of the row at m_pos by its id. Example: ids 4, 7, 9 at position 1 with
// row 7 gone: 7 is erased and position 1 now holds 9, which is loaded. If every remaining row is
// gone, the position reaches the end with success.
Status ConfigRecordset::loadCurrent()
{
    FieldExchange describe(FieldExchange::Mode::Describe);
    DoFieldExchange(describe);
    const QString sql = QStringLiteral("SELECT ") + bracketed(describe.columns()) + QStringLiteral(" FROM ") + m_table
        + QStringLiteral(" WHERE [ID] = ?");

    auto lock = m_db.lock();
    if (!m_db.isOpen())
        return noDatabase();
    // A row another thread deleted since the query is skipped.
    while (m_pos < m_ids.size()) {
        OdbcStatement statement(m_db.connection());
        if (Status status = statement.execute(sql, {SqlValue(m_ids[m_pos])}); !status.ok())
            return status;
        Result<bool> row = statement.fetch();
        if (!row.ok())
            return row.status();
        if (!row.value()) {
            m_ids.erase(m_ids.begin() + static_cast<std::ptrdiff_t>(m_pos));
            continue;
        }
        FieldExchange load(FieldExchange::Mode::Load);
        // The describe pass gives each column's kind, so values are read in the types the load
        // pass expects.
        for (size_t i = 0; i < describe.kinds().size(); ++i) {
            Result<SqlValue> v = statement.value(static_cast<int>(i + 1), describe.kinds()[i]);
            if (!v.ok())
                return v.status();
            load.values().push_back(std::move(v.value()));
        }
        DoFieldExchange(load);
        return Status::success();
    }
    return Status::success();
}

bool ConfigRecordset::IsEOF() const
{
    // A closed set counts as EOF, so a read loop after a failed Open ends at once.
    return !m_open || m_pos >= m_ids.size();
}

bool ConfigRecordset::IsBOF() const
{
    // Tells only whether there are rows, not whether the position is at the start.
    return !m_open || m_ids.empty();
}

Status ConfigRecordset::MoveNext()
{
    if (IsEOF())
        return Status::failure(QStringLiteral("Attempt to move past the end of the record set."));
    m_editMode = EditMode::None;
    m_deleted = false;
    ++m_pos;
    // Moving off the last row loads nothing; the fields keep that row's values.
    return m_pos < m_ids.size() ? loadCurrent() : Status::success();
}

Status ConfigRecordset::MoveFirst()
{
    if (!m_open)
        return notOpen();
    m_editMode = EditMode::None;
    m_deleted = false;
    m_pos = 0;
    return m_ids.empty() ? Status::success() : loadCurrent();
}

Status ConfigRecordset::AddNew()
{
    if (!m_open)
        return notOpen();
    // No row is written yet and the position is kept, so CancelUpdate can reload the current row.
    SetDefaults();
    m_editMode = EditMode::AddNew;
    return Status::success();
}

Status ConfigRecordset::Edit()
{
    if (!m_open)
        return notOpen();
    if (IsEOF() || m_deleted)
        return Status::failure(QStringLiteral("No current record."));
    m_editSnapshot = storeValues();
    m_editMode = EditMode::Edit;
    return Status::success();
}

void ConfigRecordset::CancelUpdate()
{
    // After an Edit the fields keep their changed values; only an AddNew is undone, by reloading.
    const bool wasAdding = m_editMode == EditMode::AddNew;
    m_editMode = EditMode::None;
    m_editSnapshot.clear();
    // Back to the current row's stored values where it can still be read: CancelUpdate has no result.
    if (wasAdding && !IsEOF() && !m_deleted)
        (void)loadCurrent();
}

Status ConfigRecordset::Update()
{
    if (!m_open)
        return notOpen();
    const EditMode mode = m_editMode;
    if (mode == EditMode::None)
        return Status::failure(QStringLiteral("Update without AddNew or Edit."));
    const QStringList columns = boundColumns();
    std::vector<SqlValue> values = storeValues();

    auto lock = m_db.lock();
    if (!m_db.isOpen())
        return noDatabase();

    if (mode == EditMode::AddNew) {
        const Result<int64_t> id = insertRow(m_table);
        if (!id)
            return id.status();
        m_ids.push_back(id.value());
        m_pos = m_ids.size() - 1;
        m_deleted = false;
        m_editMode = EditMode::None;
        return Status::success();
    }

    // Edit: only the columns whose values changed, on the row the edit started from.
    QStringList sets;
    std::vector<SqlValue> params;
    // Index 0 is ID and is never set. Example: SERVER loaded as a and now b gives "[SERVER] = ?"
    // with b as its parameter.
    for (size_t i = 1; i < values.size() && i < m_editSnapshot.size(); ++i) {
        if (values[i] == m_editSnapshot[i])
            continue;
        sets << QLatin1Char('[') + columns[static_cast<qsizetype>(i)] + QStringLiteral("] = ?");
        params.push_back(values[i]);
    }
    m_editMode = EditMode::None;
    // The id comes from the position, not the field, and is written back, so a changed m_ID
    // neither redirects the update nor stays.
    const int64_t id = m_ids[m_pos];
    IdField() = static_cast<int>(id);
    m_editSnapshot.clear();
    if (sets.isEmpty())
        return Status::success();
    params.emplace_back(id);
    const QString sql = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
        + QStringLiteral(" WHERE [ID] = ?");
    OdbcStatement update(m_db.connection());
    if (Status status = update.execute(sql, params); !status.ok())
        return status;
    Result<int64_t> rows = update.rowCount();
    // Zero rows means the row was deleted since it was loaded; an unreadable row count is not
    // taken as a failure.
    if (rows.ok() && rows.value() == 0)
        return Status::failure(QStringLiteral("The record no longer exists."));
    return Status::success();
}

// Inserts the current field values into the default table, leaving the position and the ID list as
// they are.
Status ConfigRecordset::Insert()
{
    return insertRow(m_defaultTable).status();
}

// thread_local gives each thread its own cache, so no lock guards it. A light connection set binds
// five columns and a full one 52, so the two get separate entries.
QString ConfigRecordset::insertSql(const QString& table, size_t columnCount)
{
    // A kind of record set binds one list of columns for each count (a light set binds fewer), so the text
    // is made once per kind, table and count.
    thread_local std::map<std::tuple<std::type_index, QString, size_t>, QString> made;
    QString& sql = made[{std::type_index(typeid(*this)), table, columnCount}];
    if (sql.isEmpty()) {
        const QStringList inserted = boundColumns().mid(1);  // the database assigns ID
        QStringList marks;
        for (qsizetype i = 0; i < inserted.size(); ++i)
            marks << QStringLiteral("?");
        // The SQLite driver hands back rows only for a statement that begins like a query; the WITH gives
        // the INSERT that form, so that the new id comes back from the same statement.
        sql = QStringLiteral("WITH [new] AS (SELECT 1) INSERT INTO ") + table + QStringLiteral(" (") + bracketed(inserted)
              + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QStringLiteral(") RETURNING [ID]");
    }
    return sql;
}

Result<int64_t> ConfigRecordset::insertRow(const QString& table)
{
    const std::vector<SqlValue> values = storeValues();
    // Every value but ID, matching the columns insertSql lists.
    const std::vector<SqlValue> params(values.begin() + 1, values.end());
    const QString sql = insertSql(table, values.size());

    auto lock = m_db.lock();
    if (!m_db.isOpen())
        return noDatabase();
    // The statement stays prepared on the database for the next insert with the same text; rerun
    // binds the new values.
    const Result<OdbcStatement*> prepared = m_db.prepared(sql);
    if (!prepared)
        return prepared.status();
    OdbcStatement& insert = *prepared.value();
    Status status = insert.rerun(params);
    Result<bool> row = status.ok() ? insert.fetch() : Result<bool>(status);
    Result<SqlValue> id = row.ok() && row.value() ? insert.value(1, SqlValue::Kind::Int64)
                                                   : Result<SqlValue>::failure(QStringLiteral("The new record's id could not be read."));
    // Closed on success and failure alike, before the kept statement can be run again.
    insert.closeCursor();
    if (!row.ok() || !id.ok()) {
        // A failed rerun, fetch or id read drops the kept statement, so the next insert prepares a
        // fresh one.
        m_db.forget(sql);
        return Result<int64_t>(!row.ok() ? row.status() : id.status());
    }
    const int64_t newId = id.value().toInt64();
    IdField() = static_cast<int>(newId);
    return newId;
}

Status ConfigRecordset::Delete()
{
    if (!m_open)
        return notOpen();
    if (IsEOF() || m_deleted)
        return Status::failure(QStringLiteral("No current record."));
    m_editMode = EditMode::None;
    auto lock = m_db.lock();
    if (!m_db.isOpen())
        return noDatabase();
    OdbcStatement statement(m_db.connection());
    if (Status status = statement.execute(QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE [ID] = ?"),
                                          {SqlValue(m_ids[m_pos])});
        !status.ok())
        return status;
    // The id stays in the list; m_deleted makes Edit and Delete refuse until a move clears it. The
    // row count is not checked, so a row that is already gone still gives success.
    m_deleted = true;
    return Status::success();
}
