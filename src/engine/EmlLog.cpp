/*
 * Reads and resets TAVROLIN_EML journal rows of a period, for all connections or one, on the
 * configuration database. ReadEmlLog and ResetEmlLog both go through runOverPeriod. It locks and
 * opens the database, binds the values of periodValues and hands each returned row to a callback.
 * ReadEmlLog's callback turns rows into EmlLogRow; ResetEmlLog's counts the IDs its UPDATE
 * returns. The order periodValues binds must match each statement's placeholders.
 */
#include "engine/EmlLog.h"

#include "store/ConfigDatabase.h"

#include <functional>

namespace {

// The column order fixes the 1-based indexes readRow uses: ID is 1, RECORDS 2, RECEIVED 3 and so
// on up to MSGID at 9.
const QString kColumns = QStringLiteral(
    "SELECT [ID],[RECORDS],[RECEIVED],[FROM],[TO],[SUBJECT],[FILE],[MUID],[MSGID] FROM TAVROLIN_EML WHERE ");
// Each query has an index of its own (ConfigDatabaseDdl) that gives both the range and the order.
const QString kAllConnections = kColumns
    + QStringLiteral("[RECEIVED] >= ? AND [RECEIVED] < ? ORDER BY [RECEIVED] DESC, [ID] DESC LIMIT %1")
          .arg(kEmlLogRowLimit);
// [ID] DESC orders rows that share a RECEIVED text, so the newest-first order is fixed.
const QString kOneConnection = kColumns
    + QStringLiteral("[CONID] = ? AND [RECEIVED] >= ? AND [RECEIVED] < ? ORDER BY [RECEIVED] DESC, [ID] DESC LIMIT %1")
          .arg(kEmlLogRowLimit);
// RETURNING gives one row per updated row, which ResetEmlLog counts.
const QString kReset = QStringLiteral(
    "WITH [reset] AS (SELECT 1) UPDATE TAVROLIN_EML SET [MUID] = 'R', [MSGID] = 'R' "
    "WHERE [CONID] = ? AND [RECEIVED] >= ? AND [RECEIVED] < ? RETURNING [ID]");

// Stored RECEIVED texts begin in this form; some carry a millisecond fraction.
const QString kStoredForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The period as the stored texts compare: from the start second up to the end second's text followed by
// '~', which sorts after every stored form of that second (with a fraction or without) and before the next
// second, also after 9999-12-31 23:59:59.
std::vector<SqlValue> periodValues(int connectionId, const QDateTime& start, const QDateTime& end)
{
    // The connection id is bound first when there is one, matching kOneConnection and kReset; -1
    // binds only the two period values that kAllConnections takes.
    std::vector<SqlValue> values;
    if (connectionId >= 0)
        values.emplace_back(connectionId);
    values.emplace_back(start.toString(kStoredForm));
    // For an end second S, this binds "S~", so both "S" and "S.123" fall below the bound, while
    // the next second's text falls above it.
    values.emplace_back(end.toString(kStoredForm) + QLatin1Char('~'));
    return values;
}

QDateTime parseReceived(const QString& text)
{
    // The form with milliseconds is tried first. A text that fits neither form gives an invalid
    // time, while receivedText keeps the stored value.
    for (const QString& form : {QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), kStoredForm}) {
        const QDateTime time = QDateTime::fromString(text, form);
        if (time.isValid())
            return time;
    }
    return {};
}

Result<EmlLogRow> readRow(OdbcStatement& query)
{
    EmlLogRow row;
    QString* const texts[] = {&row.receivedText, &row.from, &row.to, &row.subject, &row.file, &row.muid, &row.msgid};
    // texts[i] reads column i+3, from RECEIVED (3) to MSGID (9). The first text that cannot be
    // read ends the row with its status.
    for (int i = 0; i < int(std::size(texts)); ++i) {
        Result<QString> text = query.text(i + 3);
        if (!text)
            return Result<EmlLogRow>(text.status());
        *texts[i] = text.value();
    }
    const Result<SqlValue> id = query.value(1, SqlValue::Kind::Int32);
    const Result<SqlValue> records = query.value(2, SqlValue::Kind::Int32);
    // When both reads fail, the id's failure is the one returned.
    if (!id || !records)
        return Result<EmlLogRow>(id ? records.status() : id.status());
    row.id = id.value().toInt();
    row.records = records.value().toInt();
    row.received = parseReceived(row.receivedText);
    return row;
}

// Runs the statement over the period on the configuration database and hands each row it returns on.
Status runOverPeriod(const QString& sql, int connectionId, const QDateTime& start, const QDateTime& end,
                     const std::function<Status(OdbcStatement&)>& eachRow)
{
    ConfigDatabase& db = configDatabase();
    const auto guard = db.lock();
    if (!db.open())
        return Status::failure(db.lastOpenError());
    OdbcStatement statement(db.connection());
    if (const Status run = statement.execute(sql, periodValues(connectionId, start, end)); !run)
        return run;
    for (;;) {
        const Result<bool> fetched = statement.fetch();
        // A failed fetch or the end of rows both end the loop with the fetch's status.
        if (!fetched || !fetched.value())
            return fetched.status();
        // A callback failure stops the fetching and becomes the result.
        if (const Status taken = eachRow(statement); !taken)
            return taken;
    }
}

}  // namespace

QString EmlLogQuery(int connectionId)
{
    return connectionId >= 0 ? kOneConnection : kAllConnections;
}

Result<std::vector<EmlLogRow>> ReadEmlLog(int connectionId, const QDateTime& start, const QDateTime& end)
{
    std::vector<EmlLogRow> rows;
    const auto take = [&rows](OdbcStatement& query) {
        Result<EmlLogRow> row = readRow(query);
        if (row)
            rows.push_back(std::move(row).value());
        return row.status();
    };
    const Status read = runOverPeriod(EmlLogQuery(connectionId), connectionId, start, end, take);
    // On failure, the rows already read are not returned.
    return read ? Result<std::vector<EmlLogRow>>(std::move(rows)) : Result<std::vector<EmlLogRow>>(read);
}

Result<int> ResetEmlLog(int connectionId, const QDateTime& start, const QDateTime& end)
{
    // A negative id binds no connection value for kReset's first placeholder, so the database is
    // not touched and 0 is returned.
    if (connectionId < 0)
        return 0;
    int count = 0;
    const Status reset = runOverPeriod(kReset, connectionId, start, end, [&count](OdbcStatement&) {
        ++count;
        return Status::success();
    });
    return reset ? Result<int>(count) : Result<int>(reset);
}
