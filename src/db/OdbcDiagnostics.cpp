/*
 * Turns the diagnostic records an ODBC handle holds into text and into an error kind. readRecord
 * fetches one record by number and retries once with a larger buffer when the message did not fit;
 * collect walks the records from number 1 until readRecord fails, firstState reads only record 1,
 * and kindOf classifies that first SQLSTATE.
 */
#include "db/OdbcDiagnostics.h"

#include "db/OdbcText.h"

#include <QStringList>

#include <vector>

namespace {

struct DiagRecord
{
    QString state;
    QString message;
};

// One record, or nothing past the last.
bool readRecord(OdbcDiagnostics::HandleKind kind, void* handle, SQLSMALLINT number, DiagRecord& record)
{
    // Five SQLSTATE characters plus the terminating NUL.
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::vector<SQLWCHAR> message(512);
    SQLRETURN rc = SQLGetDiagRecW(static_cast<SQLSMALLINT>(kind), handle, number, state, &native, message.data(),
                                  static_cast<SQLSMALLINT>(message.size()), &length);
    // A cut message reports its full length in characters; length + 1 leaves room for the NUL, and
    // the second call reads the same record again.
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
        message.resize(static_cast<size_t>(length) + 1);
        rc = SQLGetDiagRecW(static_cast<SQLSMALLINT>(kind), handle, number, state, &native, message.data(),
                            static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!odbctext::succeeded(rc))
        return false;
    record.state = odbctext::fromWideNul(state, 5);
    record.message = odbctext::fromWideNul(message.data(), static_cast<qsizetype>(message.size()));
    return true;
}

}  // namespace

QString OdbcDiagnostics::collect(HandleKind kind, void* handle)
{
    if (!handle)
        return QString();
    QStringList lines;
    DiagRecord record;
    // Stops at the first number with no record, or after record 63, whichever comes first.
    for (SQLSMALLINT number = 1; number < 64 && readRecord(kind, handle, number, record); ++number)
        lines << record.state + QStringLiteral(": ") + record.message;
    return lines.join(QLatin1Char('\n'));
}

QString OdbcDiagnostics::firstState(HandleKind kind, void* handle)
{
    DiagRecord record;
    if (handle && readRecord(kind, handle, 1, record))
        return record.state;
    return QString();
}

ErrorKind OdbcDiagnostics::kindOf(HandleKind kind, void* handle)
{
    const QString state = firstState(kind, handle);
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return ErrorKind::ConnectionLost;
    if (state == QLatin1String("HYT00") || state == QLatin1String("HYT01") || state == QLatin1String("HY008"))
        return ErrorKind::TimedOut;
    // A failure whose handle gave no SQLSTATE at all counts as Failed, not Refused.
    return state.isEmpty() ? ErrorKind::Failed : ErrorKind::Refused;
}
