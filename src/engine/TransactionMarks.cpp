#include "engine/TransactionMarks.h"

#include "db/OdbcConnection.h"
#include "db/OdbcStatement.h"

#include <QThread>

namespace {

const QLatin1String kPrefix("postgresql ");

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
    if (!connection.dbmsName().startsWith(QLatin1String("PostgreSQL")))
        return;
    // The cluster's identifier survives restarts and differs between clusters; a user who may not read
    // it gets no marks.
    const Result<QString> server = firstText(
        connection, QStringLiteral("SELECT system_identifier || '/' || current_database() FROM pg_control_system()"));
    if (server && !server->isEmpty())
        m_server = server.value();
}

Result<QString> TransactionMarks::current(OdbcConnection& connection) const
{
    if (!available())
        return QString();
    const Result<QString> id = firstText(connection, QStringLiteral("SELECT txid_current()"));
    if (!id)
        return id;
    return kPrefix + m_server + QLatin1Char(' ') + id.value();
}

MarkedCommit TransactionMarks::outcome(OdbcConnection& connection, const QString& mark) const
{
    const QString ofServer = kPrefix + m_server + QLatin1Char(' ');
    bool numeric = false;
    const qlonglong id = mark.startsWith(ofServer) ? mark.mid(ofServer.size()).toLongLong(&numeric) : 0;
    if (!available() || !numeric)
        return MarkedCommit::Unknown;
    constexpr int kTries = 20;
    constexpr int kPauseMs = 100;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const Result<QString> status =
            firstText(connection, QStringLiteral("SELECT txid_status(CAST(? AS bigint))"), {SqlValue(int64_t(id))});
        connection.rollback();  // also ends a transaction a refused question aborted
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
