#include "engine/TransactionMarks.h"

#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"
#include "engine/XaTransaction.h"

#include <QCryptographicHash>
#include <QThread>

#include <algorithm>
#include <cctype>

namespace {

const QLatin1String kPrefix("postgresql ");
const QLatin1String kXaPrefix("mariadb ");
constexpr qint64 kLastXid = 0xFFFFFFFFLL;  // a row's xmin is the transaction id modulo 2^32

// The first column of the first row as text.
Result<QString> firstText(OdbcConnection& connection, const QString& sql, const std::vector<SqlValue>& values = {})
{
    OdbcStatement statement(connection);
    if (const Status done = statement.execute(sql, values); !done)
        return Result<QString>(done);
    const Result<bool> row = statement.fetch();
    if (!row)
        return Result<QString>(row.status());
    if (!row.value())
        return Result<QString>::failure(QStringLiteral("No row came back."));
    return statement.text(1);
}

}  // namespace

void TransactionMarks::learn(OdbcConnection& connection)
{
    m_server.clear();
    const QString dbms = connection.dbmsName();
    m_xa = dbms.startsWith(QLatin1String("MariaDB"), Qt::CaseInsensitive)
           || dbms.startsWith(QLatin1String("MySQL"), Qt::CaseInsensitive);
    if (m_xa) {
        // No server keeps an identifier of its own; its host, port and data folder tell it from another,
        // and the user is part of it, since only the same user sees the sessions of a mark.
        const Result<QString> server = firstText(
            connection, QStringLiteral("SELECT CONCAT_WS('/', @@hostname, @@port, @@datadir, DATABASE(), CURRENT_USER())"));
        const Result<QString> session = firstText(connection, QStringLiteral("SELECT CONNECTION_ID()"));
        // A restarted server hands out session ids again: the marks name the server's start as well. Both
        // values are of the statement's start, so their difference is the start to the second, exactly.
        const Result<QString> start = firstText(
            connection, QStringLiteral("SELECT CAST(UNIX_TIMESTAMP() - VARIABLE_VALUE AS SIGNED) FROM "
                                       "information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'Uptime'"));
        if (!server || server->isEmpty() || !session || !start || start->isEmpty())
            return;
        m_session = session.value();
        m_serverStart = start.value();
        m_server = QString::fromLatin1(QCryptographicHash::hash(server->toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
        return;
    }
    if (!dbms.startsWith(QLatin1String("PostgreSQL")))
        return;
    // A commit the server confirmed must outlive a crash of the server: this session's commits wait until
    // they are on the disk, whatever the server's default.
    if (!connection.execute(QStringLiteral("SET synchronous_commit TO on")))
        return;
    // The cluster's identifier survives restarts and differs between clusters; a user who may not read
    // it gets no marks.
    const Result<QString> server = firstText(
        connection, QStringLiteral("SELECT system_identifier || '/' || current_database() FROM pg_control_system()"));
    // The server's start, and the reset of its statistics that a recovery from the crash of one of its
    // processes repeats without a new start: after either, ids may be handed out again.
    const Result<QString> start = firstText(
        connection, QStringLiteral("SELECT CAST(extract(epoch FROM pg_postmaster_start_time()) AS text) || '-' || "
                                   "COALESCE(CAST(extract(epoch FROM stats_reset) AS text), '') FROM pg_stat_archiver"));
    // A row of it bounds a group's range of ids (see current()); a user who may not make temporary tables
    // gets no marks.
    const Status table =
        connection.execute(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS tavrolin_marks (n integer)"));
    if (server && !server->isEmpty() && start && !start->isEmpty() && table) {
        m_server = server.value();
        m_serverStart = start.value();
    }
}

TransactionMarks::PostgresMark TransactionMarks::postgresMark(const QString& mark) const
{
    const QString ofServer = kPrefix + m_server + QLatin1Char(' ');
    if (!available() || m_xa || !mark.startsWith(ofServer))
        return {};
    // "<id> <server start> <rows> <last id>"; a mark of an earlier version holds the id alone.
    const QStringList parts = mark.mid(ofServer.size()).split(QLatin1Char(' '));
    PostgresMark parsed;
    bool numeric = false;
    parsed.id = parts[0].toLongLong(&numeric);
    if (!numeric)
        return {};
    bool lastNumeric = false;
    const qint64 last = parts.size() == 4 ? parts[3].toLongLong(&lastNumeric) : -1;
    if (lastNumeric && last >= 0 && last <= kLastXid) {
        parsed.serverStart = parts[1];
        parsed.rows = std::max(0, parts[2].toInt());
        parsed.lastId = last;
    }
    return parsed;
}

Result<QString> TransactionMarks::current(OdbcConnection& connection, int rows) const
{
    if (!available() || m_xa)  // an XA transaction is marked as it is prepared
        return QString();
    // The driver writes each statement in a subtransaction, whose id its rows carry, and ids grow: a row
    // written now takes an id after all of them, which bounds the group's range.
    const Result<QString> ids = firstText(
        connection, QStringLiteral("WITH last AS (INSERT INTO pg_temp.tavrolin_marks VALUES (0) RETURNING xmin) "
                                   "SELECT txid_current() || ' ' || CAST(xmin AS text) FROM last"));
    if (!ids)
        return ids;
    const QLatin1Char space(' ');
    return kPrefix + m_server + space + ids->section(space, 0, 0) + space + m_serverStart + space + QString::number(rows)
           + space + ids->section(space, 1, 1);
}

Status TransactionMarks::confirm(OdbcConnection& connection, const QString& mark) const
{
    const PostgresMark parsed = postgresMark(mark);
    if (parsed.id == 0)
        return Status::success();  // no mark, or an XA transaction, whose commit is a statement of its own
    const Result<QString> status =
        firstText(connection, QStringLiteral("SELECT txid_status(CAST(? AS bigint))"), {SqlValue(int64_t(parsed.id))});
    if (!status)
        return status.status();
    // The question began a transaction; one that cannot be ended leaves the connection unusable.
    if (Status ended = connection.rollback(); !ended)
        return ended;
    if (status.value() != QLatin1String("committed"))
        return Status::failure(QStringLiteral("The server reports the transaction as \"%1\".").arg(status.value()));
    return Status::success();
}

QString TransactionMarks::xaMark(const QString& xid) const
{
    const QLatin1Char space(' ');
    return kXaPrefix + m_server + space + xid + space + m_session + space + m_serverStart;
}

TransactionMarks::XaMark TransactionMarks::xaMarkParts(const QString& mark) const
{
    const QString ofServer = kXaPrefix + m_server + QLatin1Char(' ');
    if (!available() || !m_xa || !mark.startsWith(ofServer))
        return {};
    // "<xid> <session> <start>", and " prepared" once it was; a mark of an earlier version holds the xid
    // and the session alone, written once prepared.
    const QStringList parts = mark.mid(ofServer.size()).split(QLatin1Char(' '));
    XaMark parsed;
    bool numeric = false;
    parsed.session = parts.value(1).toLongLong(&numeric);
    const QString& xid = parts[0];
    const bool ours = numeric && xid.startsWith(XaTransaction::prefix())
                      && std::all_of(xid.begin() + XaTransaction::prefix().size(), xid.end(),
                                     [](QChar c) { return c.unicode() < 0x80 && isxdigit(c.unicode()) != 0; });
    const bool known = parts.size() <= 3 || (parts.size() == 4 && parts[3] == QLatin1String("prepared"));
    if (!ours || !known)
        return {};
    parsed.xid = xid;
    parsed.serverStart = parts.value(2);
    parsed.prepared = parts.size() != 3;
    return parsed;
}

MarkedCommit TransactionMarks::xaOutcome(OdbcConnection& connection, const XaMark& mark) const
{
    const auto commit = [&] { return connection.execute(QStringLiteral("XA COMMIT '") + mark.xid + QLatin1Char('\'')); };
    if (mark.serverStart != m_serverStart) {
        // The server started again since (or the mark does not say when it started): a session of the new
        // server may have the mark's id, and a crash may have lost a prepare that never reached the disk.
        // Only the prepared transaction itself, which outlives a restart, tells.
        return commit() ? MarkedCommit::Committed : MarkedCommit::Unknown;
    }
    // The driver returns no rows for XA RECOVER, and XA COMMIT answers "unknown xid" both for a transaction
    // that is gone and for one its session still holds. So the session that prepared it is asked about
    // first: once it has ended, a transaction it prepared and did not commit is free, and XA COMMIT takes
    // it; "unknown" then means it committed when the prepare was recorded as done (a prepared transaction
    // of ours is never rolled back), and otherwise that it was never prepared.
    constexpr int kTries = 20;
    constexpr int kPauseMs = 100;
    constexpr int kUnknownAnswers = 3;  // the end of a session and the release of its transaction are two steps
    int unknown = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const Result<QString> alive =
            firstText(connection, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ?"),
                      {SqlValue(int64_t(mark.session))});
        if (!alive)
            return MarkedCommit::Unknown;
        if (alive.value() == QLatin1String("0")) {
            const Status committed = commit();
            if (committed)
                return MarkedCommit::Committed;
            if (!committed.error().contains(QLatin1String("XAE04")))
                return MarkedCommit::Unknown;
            if (++unknown == kUnknownAnswers)
                return mark.prepared ? MarkedCommit::Committed : MarkedCommit::Unknown;
        }
        QThread::msleep(kPauseMs);
    }
    return MarkedCommit::Unknown;
}

MarkedCommit TransactionMarks::outcome(OdbcConnection& connection, const QString& mark,
                                       const RowsOfTransaction& holdsRows) const
{
    if (m_xa) {
        const XaMark parsed = xaMarkParts(mark);
        return parsed.xid.isEmpty() ? MarkedCommit::Unknown : xaOutcome(connection, parsed);
    }
    return postgresOutcome(connection, mark, holdsRows);
}

MarkedCommit TransactionMarks::postgresOutcome(OdbcConnection& connection, const QString& mark,
                                               const RowsOfTransaction& holdsRows) const
{
    const PostgresMark parsed = postgresMark(mark);
    if (parsed.id == 0)
        return MarkedCommit::Unknown;
    if (parsed.serverStart != m_serverStart) {
        // Taken before the server's last start or recovery: a crash may have lost the transaction and
        // given its id to another one since, so only its own rows tell.
        const bool ownRows = parsed.rows > 0 && parsed.lastId >= 0
                             && holdsRows(parsed.id % (kLastXid + 1), parsed.lastId, parsed.rows);
        return ownRows ? MarkedCommit::Committed : MarkedCommit::Unknown;
    }
    const qlonglong id = parsed.id;
    constexpr int kTries = 20;
    constexpr int kPauseMs = 100;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const Result<QString> status =
            firstText(connection, QStringLiteral("SELECT txid_status(CAST(? AS bigint))"), {SqlValue(int64_t(id))});
        (void)connection.rollback();  // also ends a transaction a refused question aborted
        if (!status)
            return MarkedCommit::Unknown;  // for instance an id the server never gave ("in the future")
        if (status.value() == QLatin1String("committed"))
            return MarkedCommit::Committed;
        if (status.value() == QLatin1String("aborted"))
            return MarkedCommit::NotCommitted;
        if (status.value() != QLatin1String("in progress"))
            return MarkedCommit::Unknown;  // too old for the server to know
        QThread::msleep(kPauseMs);
    }
    return MarkedCommit::Unknown;
}
