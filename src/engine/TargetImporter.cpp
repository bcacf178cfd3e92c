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

TargetImporter::TargetImporter(TargetSettings target, OdbcConnectOptions options, OdbcConnection opened, LogLine log)
    : m_target(std::move(target)), m_options(options), m_log(std::move(log)),
      m_sqliteFile(SqliteDatabasePath(m_target.connectString))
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

// The largest statement a MariaDB or MySQL server takes; 0 for other servers.
qint64 packetLimit(OdbcConnection& connection)
{
    const QString dbms = connection.dbmsName();
    if (!dbms.startsWith(QLatin1String("MariaDB"), Qt::CaseInsensitive)
        && !dbms.startsWith(QLatin1String("MySQL"), Qt::CaseInsensitive))
        return 0;
    OdbcStatement limit(connection);
    const Result<bool> row = limit.execute(QStringLiteral("SELECT @@max_allowed_packet")) ? limit.fetch() : Result<bool>(false);
    const Result<SqlValue> bytes = row && row.value() ? limit.value(1, SqlValue::Kind::Int64) : Result<SqlValue>(SqlValue());
    return bytes && !bytes->isNull() ? bytes->toInt64() : 0;
}

// The bytes the row's values take on the wire, counted exactly only where the bound is near: a UTF-16
// unit takes at most three bytes in UTF-8, and the exact count costs a conversion.
qint64 wireBytes(const RowParameters& row, qint64 bound)
{
    const auto sum = [&row](const auto& textBytes) {
        constexpr qint64 kPerValue = 16;
        qint64 bytes = 0;
        for (const RowParameter& parameter : row) {
            bytes += kPerValue + (parameter.value.kind() == SqlValue::Kind::Text ? textBytes(parameter.value.toString())
                                                                                 : parameter.value.toByteArray().size());
        }
        return bytes;
    };
    const qint64 rough = sum([](const QString& text) { return text.size() * 3; });
    return rough <= bound ? rough : sum([](const QString& text) { return text.toUtf8().size(); });
}

}  // namespace

TargetImporter::~TargetImporter()
{
    if (m_inFlight.valid())
        m_inFlight.wait();
    closeConnection();
}

void TargetImporter::closeConnection()
{
    m_xa.forget();
    endTransaction();
    m_inserts.clear();  // the statement handles go before their connection
    m_connection.close();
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
    m_marks.learn(m_connection);
    m_packetLimit = packetLimit(m_connection);
    // With XA each group is a transaction of its own, begun by XA START.
    return m_connection.setAutoCommit(m_marks.usesXa());
}

void TargetImporter::ReloadColumns(const AppSettings& settings)
{
    const QString fields = ReadTableColumns(settings, m_target.connectString, m_target.table, m_target.storedFields);
    // Each message starts from the stored map when the columns cannot be read.
    m_target.fields.Load(fields.isEmpty() ? m_target.storedFields : fields, m_log);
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

Status TargetImporter::makeReady()
{
    if (m_ready)
        return Status::success();
    if (!m_connection.isOpen()) {
        if (const Status opened = openTarget(); !opened) {
            m_timedOut = opened.kind() == ErrorKind::TimedOut;
            m_openRefused = true;
            closeConnection();
            return Status::failure(lang(1437) + QLatin1Char(' ') + MaskConnectionPasswords(m_target.connectString)
                                       + QStringLiteral(" E: ") + FlattenWhitespace(opened.error()),
                                   m_timedOut ? ErrorKind::TimedOut : ErrorKind::ConnectionLost);
        }
    }
    if (const Status prepared = prepareColumns(); !prepared) {
        return Status::failure(lang(1420) + QLatin1Char(' ') + FlattenWhitespace(prepared.error())
                                   + QStringLiteral(" SQL: ") + m_insertSql,
                               ErrorKind::Refused);
    }
    m_ready = true;
    return Status::success();
}

RowParameters TargetImporter::makeRow(const FieldValues& values, const MessageParts& parts) const
{
    const std::vector<ParameterBuffer> buffers = PrepareValues(m_target.fields, values.values, parts);
    return CollectRowParameters(m_target.fields, m_paramNumbers, buffers, parts);
}

bool TargetImporter::identifiesMessages() const
{
    const std::vector<FieldMapEntry>& fields = m_target.fields.m_fields;
    return std::any_of(fields.begin(), fields.end(),
                       [](const FieldMapEntry& field) { return FieldTakesPart(field) && FieldIdentifiesMessage(field); });
}

Result<int> TargetImporter::countRowsLike(const RowParameters& row)
{
    QStringList columns;
    std::vector<const RowParameter*> values;
    for (const RowParameter& parameter : row) {
        if (FieldIdentifiesMessage(m_target.fields.m_fields.at(size_t(parameter.field)))) {
            columns << m_columns.at(qsizetype(parameter.number) - 1);
            values.push_back(&parameter);
        }
    }
    if (values.empty())
        return Result<int>::failure(QStringLiteral("The field map has no column that identifies a message."));
    OdbcStatement count(m_connection);
    Status done = count.prepare(BuildCountSql(m_connection.identifierQuoteChar(), m_target.table, columns));
    for (size_t i = 0; i < values.size() && done; ++i)
        done = count.bind(int(i + 1), values[i]->value, values[i]->type);
    if (done)
        done = count.execute();
    Result<bool> fetched = done ? count.fetch() : Result<bool>(done);
    if (!fetched || !fetched.value())
        return Result<int>::failure(fetched ? QStringLiteral("No count came back.") : fetched.error(), fetched.kind());
    const Result<SqlValue> rows = count.value(1, SqlValue::Kind::Int64);
    if (!rows)
        return rows.status();
    // The look-up is no part of the rows' transaction.
    if (const Status ended = m_connection.rollback(); !ended)
        return ended;
    return int(rows->toInt64());
}

Status TargetImporter::closeUnlessRefused(Status failed)
{
    if (failed.kind() == ErrorKind::TimedOut)
        m_timedOut = true;
    if (failed.kind() != ErrorKind::Refused)
        closeConnection();
    return failed;
}

Result<int> TargetImporter::rowsForInsert(const std::vector<const RowParameters*>& rows, int next) const
{
    const int most = std::min(int(rows.size()) - next, std::max(1, m_rowsPerInsert));
    if (m_packetLimit <= 0)
        return most;
    // Room for the statement's own bytes: a server closes the connection on a larger packet, and every
    // group would then fail on that one row at every run.
    constexpr qint64 kStatementBytes = 64 * 1024;
    const qint64 room = m_packetLimit - kStatementBytes;
    qint64 bytes = 0;
    int count = 0;
    for (; count < most; ++count) {
        bytes += wireBytes(*rows[size_t(next + count)], room - bytes);
        if (bytes > room)
            break;
    }
    if (count > 0)
        return count;
    return Result<int>::failure(QStringLiteral("The row takes about %1 bytes, more than the server takes in one "
                                               "statement (max_allowed_packet %2 bytes).")
                                    .arg(bytes)
                                    .arg(m_packetLimit),
                                ErrorKind::Refused);
}

Status TargetImporter::writeRows(const std::vector<const RowParameters*>& rows)
{
    if (m_inserts.empty())
        return Status::failure(QStringLiteral("The target connection is not open."), ErrorKind::ConnectionLost);
    if (m_marks.usesXa() && m_xa.state() == XaTransaction::State::None) {
        if (const Status begun = m_xa.begin(m_connection); !begun)
            return closeUnlessRefused(begun);
    }
    const int rowCount = int(rows.size());
    for (int next = 0; next < rowCount;) {
        const Result<int> fits = rowsForInsert(rows, next);
        if (!fits)
            return fits.status();
        const int count = fits.value();
        Result<OdbcStatement*> insert = insertFor(count);
        Status done = insert.status();
        if (done) {
            OdbcStatement& statement = *insert.value();
            statement.resetParameters();
            for (int r = 0; r < count; ++r)
                BindRow(statement, m_target.fields, *rows[size_t(next + r)], uint32_t(r * m_columns.size()), m_log);
            done = statement.execute();
            statement.resetParameters();  // the values go now, not with the next group
        }
        if (!done)
            return closeUnlessRefused(done);
        next += count;
        m_rowsWritten += count;
    }
    return Status::success();
}

Status TargetImporter::commitRows()
{
    if (!m_connection.isOpen())
        return Status::failure(QStringLiteral("The target connection is not open."), ErrorKind::ConnectionLost);
    if (m_xa.state() == XaTransaction::State::Prepared)
        return commitPrepared();
    // An explicit commit: an INSERT cut off from a frozen server is rolled back when the server resumes,
    // so only a commit in flight leaves its outcome open.
    const QString mark = std::exchange(m_mark, {});
    m_rowsWritten = 0;
    Status committed = m_xa.state() != XaTransaction::State::None ? m_xa.commit(m_connection) : m_connection.commit();
    // The driver's success is no proof: it reports one for a server that went away before the commit.
    if (committed)
        committed = m_marks.confirm(m_connection, mark);
    if (committed)
        return committed;
    if (mark.isEmpty() || committed.kind() == ErrorKind::Refused)
        return closeUnlessRefused(committed);
    // Its mark is recorded: whatever cut the commit or its confirmation off, the next run asks the server,
    // so the rows are not written again now.
    return uncertainCommit(committed);
}

Status TargetImporter::uncertainCommit(const Status& failed)
{
    m_timedOut = m_timedOut || failed.kind() == ErrorKind::TimedOut;
    closeConnection();
    if (failed.kind() == ErrorKind::TimedOut)
        return failed;
    return Status::failure(QStringLiteral("The target did not confirm the commit, so the next run asks it about these "
                                          "rows: ")
                               + failed.error(),
                           ErrorKind::Failed);
}

Status TargetImporter::commitPrepared()
{
    endTransaction();
    Status committed = m_xa.commit(m_connection);
    // A prepared transaction of ours is never rolled back: the next run asks about it.
    return committed ? committed : uncertainCommit(committed);
}

Status TargetImporter::discardRows()
{
    endTransaction();
    if (Status rolledBack = m_xa.state() != XaTransaction::State::None ? m_xa.rollback(m_connection) : m_connection.rollback();
        !rolledBack) {
        closeConnection();
        return rolledBack;
    }
    return Status::success();
}

Result<QString> TargetImporter::prepareCommit(const RecordFirst& recordFirst)
{
    if (m_xa.state() == XaTransaction::State::Active) {
        // Prepared, the transaction outlives its session, also when the answer to the prepare is cut off:
        // its xid is recorded first, so that a later run finds it and ends it.
        const QString noted = m_marks.xaMark(m_xa.xid());
        if (!recordFirst(noted))
            return QString();  // committed unmarked, in one phase
        if (const Status prepared = m_xa.prepare(m_connection); !prepared) {
            if (prepared.kind() == ErrorKind::Refused)
                return Result<QString>(closeUnlessRefused(prepared));
            // It may be prepared: the next run asks about it, so its rows are not written again now.
            return Result<QString>(uncertainCommit(prepared));
        }
        m_mark = TransactionMarks::preparedXaMark(noted);
        return m_mark;
    }
    Result<QString> mark = m_marks.current(m_connection, m_rowsWritten);
    if (!mark)
        return Result<QString>(closeUnlessRefused(mark.status()));
    m_mark = mark.value();
    return mark;
}

void TargetImporter::endTransaction()
{
    m_mark.clear();
    m_rowsWritten = 0;
}

MarkedCommit TargetImporter::commitOutcome(const QString& mark, const RowParameters& row)
{
    // A group's messages share its mark, and the first question may end its transaction: the answer
    // stands for the rest of them.
    if (const auto known = m_outcomes.find(mark); known != m_outcomes.end())
        return known->second;
    const MarkedCommit outcome = m_marks.outcome(m_connection, mark, [this, &row](qint64 firstId, qint64 lastId, int rows) {
        return holdsRowsOf(firstId, lastId, rows, row);
    });
    if (m_marks.usesXa())
        m_outcomes.emplace(mark, outcome);
    return outcome;
}

bool TargetImporter::holdsRowsOf(qint64 firstId, qint64 lastId, int rows, const RowParameters& row)
{
    // Every value of the row is compared but the import time, which a later try writes anew.
    QStringList columns;
    std::vector<const RowParameter*> values;
    for (const RowParameter& parameter : row) {
        if (m_target.fields.m_fields.at(size_t(parameter.field)).rule.mode == FieldMode::CurrentTime)
            continue;
        columns << m_columns.at(qsizetype(parameter.number) - 1);
        values.push_back(&parameter);
    }
    bool holds = false;
    {
        OdbcStatement select(m_connection);
        const QString sql = BuildPostgresTransactionRowsSql(m_connection.identifierQuoteChar(), m_target.table, columns);
        Status done = select.prepare(sql);
        size_t number = 0;
        for (; number < values.size() && done; ++number)
            done = select.bind(int(number + 1), values[number]->value, values[number]->type);
        for (const qint64 id : {firstId, lastId, firstId}) {
            if (done)
                done = select.bind(int(++number), SqlValue(int64_t(id)));
        }
        if (done)
            done = select.execute();
        if (done && select.fetch().valueOr(false)) {
            const Result<QString> all = select.text(1);
            const Result<QString> alike = select.text(2);
            holds = all && alike && all->toInt() == rows && alike->toInt() > 0;
        }
    }
    // The question is no part of the next rows' transaction; a connection that cannot end it is closed.
    if (!m_connection.rollback())
        closeConnection();
    return holds;
}

void TargetImporter::startCommit(const CommitGroup& group, CommitRecord* record)
{
    m_inFlight = m_committer.run([this, &group, record] { return group.commit(*this, record); });
}

CommitGroup::Outcome TargetImporter::finishCommit()
{
    if (!m_inFlight.valid())
        return {};
    CommitGroup::Outcome outcome = m_inFlight.get();
    m_ready = m_ready && !m_inserts.empty();  // a failure closed the connection: the next row opens a fresh one
    return outcome;
}

CommitGroup::Outcome TargetImporter::commitNow(const CommitGroup& group, CommitRecord* record)
{
    CommitGroup::Outcome outcome = group.commit(*this, record);
    m_ready = m_ready && !m_inserts.empty();
    return outcome;
}
