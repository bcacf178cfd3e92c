#include "engine/Journal.h"

#include "app/AppSettings.h"
#include "app/ComputerName.h"
#include "engine/EmlArchive.h"
#include "mail/MailMessage.h"
#include "store/CTAVROLIN_ACCOUNTS.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/CTAVROLIN_EML.h"
#include "store/ConfigDatabase.h"
#include "store/MessageTextHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// An empty id is still a text ("" and not NULL), so that it compares equal to the stored empty text.
QString idText(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

Status unavailable(const QString& what)
{
    return Status::failure(QStringLiteral("message journal unavailable: ") + what);
}

// One look-up serves the duplicate test, the pending step and a retry: a counted row comes first, then
// the one with the message's MUID, then the newest.
const QString kLookUpByMessageId = QStringLiteral(
    "SELECT [ID], [MUID], [INT0], [RECORDS], [FILE] FROM TAVROLIN_EML WHERE [CONID] = ? AND [MSGID] = ? "
    "ORDER BY ([RECORDS] > 0) DESC, ([MUID] = ?) DESC, [ID] DESC LIMIT 1");
const QString kLookUpByBothIds = QStringLiteral(
    "SELECT [ID], [MUID], [INT0], [RECORDS], [FILE] FROM TAVROLIN_EML WHERE [CONID] = ? AND [MUID] = ? AND [MSGID] = ? "
    "ORDER BY ([RECORDS] > 0) DESC, [ID] DESC LIMIT 1");
// Rows go in groups of a fixed size (the last id repeated), so that one kept statement serves a run.
// Shaped like a query (see ConfigRecordset::Insert), so that the driver keeps it prepared and the
// changed rows come back.
constexpr int kRowGroup = 64;
const QString kRowGroupMarkers = QStringLiteral("?,").repeated(kRowGroup - 1) + QLatin1Char('?');
const QString kCountImports = QStringLiteral(
    "WITH [counted] AS (SELECT 1) UPDATE TAVROLIN_EML SET [RECORDS] = [RECORDS] + 1, [INT0] = ? WHERE [ID] IN (%1) "
    "RETURNING [ID]").arg(kRowGroupMarkers);
const QString kSetPending = QStringLiteral(
    "WITH [pending] AS (SELECT 1) UPDATE TAVROLIN_EML SET [INT0] = ? WHERE [ID] IN (%1) RETURNING [ID]")
    .arg(kRowGroupMarkers);
const QString kSetFile = QStringLiteral(
    "WITH [copy] AS (SELECT 1) UPDATE TAVROLIN_EML SET [FILE] = ? WHERE [ID] = ? RETURNING [ID]");

PendingStep pendingOf(int value)
{
    return value == int(PendingStep::Delete) || value == int(PendingStep::Move) ? PendingStep(value)
                                                                                : PendingStep::None;
}

// Whether the file holds exactly these bytes; read in pieces, so a large copy costs no second buffer.
bool holdsBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    constexpr qint64 kPiece = 1 << 20;
    for (qint64 at = 0; at < bytes.size(); at += kPiece) {
        const QByteArray piece = file.read(kPiece);
        if (piece.isEmpty() || piece != QByteArrayView(bytes).sliced(at, piece.size()))
            return false;
    }
    return true;
}

// Runs a kept statement of the journal; the caller holds the lock. A failed statement is dropped, so
// that the next message prepares it anew.
Result<OdbcStatement*> runKept(ConfigDatabase& db, const QString& sql, const std::vector<SqlValue>& values)
{
    const Result<OdbcStatement*> statement = db.prepared(sql);
    if (!statement)
        return statement;
    if (const Status status = statement.value()->rerun(values); !status) {
        db.forget(sql);
        return Result<OdbcStatement*>(status);
    }
    return statement;
}

} // namespace

Journal::Journal(ConfigDatabase& database, AppSettings& settings) : m_db(database), m_settings(settings)
{
}

JournalMatch Journal::lookUp(int connectionId, const JournalIdentity& identity)
{
    const auto guard = m_db.lock();
    if (!m_db.open())
        return {};
    const QString muid = idText(identity.muid);
    const QString& sql = identity.byMessageId() ? kLookUpByMessageId : kLookUpByBothIds;
    const std::vector<SqlValue> values = identity.byMessageId()
        ? std::vector<SqlValue>{SqlValue(connectionId), SqlValue(idText(identity.msgid)), SqlValue(muid)}
        : std::vector<SqlValue>{SqlValue(connectionId), SqlValue(muid), SqlValue(idText(identity.msgid))};
    const Result<OdbcStatement*> statement = runKept(m_db, sql, values);
    if (!statement)
        return {};
    OdbcStatement& query = *statement.value();
    const Result<bool> row = query.fetch();
    JournalMatch match;
    if (row && !row.value())
        match.check = ImportCheck::NotImported;
    if (row && row.value()) {
        const Result<QString> id = query.text(1);
        const Result<QString> rowMuid = query.text(2);
        const Result<QString> pending = query.text(3);
        const Result<QString> records = query.text(4);
        const Result<QString> file = query.text(5);
        if (id && rowMuid && pending && records && file) {
            const bool sameMuid = rowMuid.value() == muid;
            if (records->toInt() > 0)
                match = {ImportCheck::Imported, id->toInt(), sameMuid ? pendingOf(pending->toInt()) : PendingStep::None, {}};
            else if (sameMuid)
                match = {ImportCheck::NotImported, id->toInt(), PendingStep::None, file.value()};
            else
                match.check = ImportCheck::NotImported;
        }
    }
    query.closeCursor();
    if (match.check == ImportCheck::JournalUnavailable)
        m_db.forget(sql);
    return match;
}

Result<int> Journal::addRow(const JournalEntry& entry, const QString& emlPath)
{
    const auto guard = m_db.lock();
    if (!m_db.open())
        return Result<int>(unavailable(m_db.lastOpenError()));
    CTAVROLIN_EML row(m_db);
    row.m_CONID = entry.connectionId;
    row.m_ACCID = entry.accountId;
    row.m_RECORDS = entry.initialRecords;
    row.m_RECEIVED = QDateTime::currentDateTime();
    row.m_FROM = CutToTextColumn(MaskAddress(m_settings, entry.from));
    row.m_TO = CutToTextColumn(entry.to);
    row.m_SUBJECT = CutToTextColumn(MaskSubject(m_settings, entry.subject));
    row.m_FILE = emlPath;
    row.m_MUID = idText(entry.identity.muid);
    row.m_MSGID = idText(entry.identity.msgid);
    if (const Status status = row.Insert(); !status)
        return Result<int>(unavailable(status.error()));
    return row.m_ID;
}

Result<SavedMessage> Journal::saveMessage(const QByteArray& rawMessage, const JournalEntry& entry, bool keepCopy)
{
    const int retryId = entry.earlier.check == ImportCheck::NotImported ? entry.earlier.rowId : 0;
    const EmlArchive archive(m_settings.values().m_strEmlFolder, GetComputerNameString());
    if (retryId > 0 && !keepCopy)
        return SavedMessage{retryId, QString()};
    if (retryId > 0) {
        const Result<QString> earlier = archive.resolve(entry.earlier.file);
        if (earlier && holdsBytes(earlier.value(), rawMessage))
            return SavedMessage{retryId, entry.earlier.file};
    }
    const QDateTime now = QDateTime::currentDateTime();
    QString relative;
    if (keepCopy) {
        const Result<QString> reserved = archive.reserveName(now);
        if (!reserved)
            return copyFailed(archive.fullPath(archive.relativePathFor(now)), reserved.status());
        relative = reserved.value();
    }
    // The row names the copy before the copy is written: a crash between the two leaves a row whose
    // copy is missing, which the retry writes again, never a copy the journal does not know. The
    // earlier try's copy is gone or holds other bytes: its row names the new one.
    int rowId = retryId;
    Status recorded = Status::success();
    if (retryId > 0) {
        recorded = setFile(retryId, relative);
    } else {
        const Result<int> added = addRow(entry, relative);
        recorded = added.status();
        rowId = added.valueOr(0);
    }
    if (!recorded) {
        m_settings.AddLogLine(QStringLiteral("ERROR: The message journal could not be written: ") + recorded.error());
        return Result<SavedMessage>(recorded);
    }
    if (keepCopy) {
        if (const Status written = archive.write(rawMessage, relative); !written)
            return copyFailed(archive.fullPath(relative), written);
    }
    return SavedMessage{rowId, relative};
}

Result<SavedMessage> Journal::copyFailed(const QString& path, const Status& failure)
{
    m_settings.AddLogLine(QStringLiteral("ERROR: Cannot save .eml to:") + path + QStringLiteral(" (") + failure.error()
                          + ')');
    return Result<SavedMessage>(failure);
}

Status Journal::syncCopies(const QStringList& relatives)
{
    return EmlArchive(m_settings.values().m_strEmlFolder, QString()).sync(relatives);
}

Status Journal::runUpdate(const QString& sql, const std::vector<SqlValue>& values)
{
    const auto guard = m_db.lock();
    if (!m_db.open())
        return unavailable(m_db.lastOpenError());
    const Result<OdbcStatement*> statement = runKept(m_db, sql, values);
    if (!statement)
        return unavailable(statement.error());
    const Result<bool> row = statement.value()->fetch();
    statement.value()->closeCursor();
    if (!row) {
        m_db.forget(sql);
        return unavailable(row.error());
    }
    if (!row.value())
        return Status::failure(QStringLiteral("message journal holds no row of the message"));
    return Status::success();
}

Status Journal::countImports(const std::vector<int>& rowIds, PendingStep pending)
{
    return updateInGroups(kCountImports, rowIds, pending);
}

Status Journal::setPending(const std::vector<int>& rowIds, PendingStep pending)
{
    return updateInGroups(kSetPending, rowIds, pending);
}

Status Journal::updateInGroups(const QString& sql, const std::vector<int>& rowIds, PendingStep pending)
{
    for (size_t first = 0; first < rowIds.size(); first += kRowGroup) {
        std::vector<SqlValue> values{SqlValue(int(pending))};
        for (size_t i = first; i < first + kRowGroup; ++i)
            values.emplace_back(rowIds[std::min(i, rowIds.size() - 1)]);
        if (const Status changed = runUpdate(sql, values); !changed)
            return changed;
    }
    return Status::success();
}

Status Journal::setFile(int rowId, const QString& emlPath)
{
    return runUpdate(kSetFile, {SqlValue(idText(emlPath)), SqlValue(rowId)});
}

QString Journal::emlFile(int rowId)
{
    QString file;
    {
        const auto guard = m_db.lock();
        if (!m_db.open())
            return {};
        CTAVROLIN_EML set(m_db);
        set.m_filter = RecordFilter::byId(rowId);
        if (!set.Open() || set.IsEOF())
            return {};
        file = set.m_FILE;
    }
    if (file.trimmed().isEmpty())
        return {};
    const EmlArchive archive(m_settings.values().m_strEmlFolder, QString());
    const Result<QString> full = archive.resolve(file);
    if (!full)
        return {};
    // Relative to the folder again, in its cleaned form.
    return full.value().mid(QDir::cleanPath(archive.root()).size() + 1);
}

Result<SavedMessage> SaveMessageAndLog(AppSettings& settings, const MailMessage& message,
                                       const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                                       const QString& from, const QString& subject, const QString& to,
                                       int initialRecords, const QString& muid, const QString& msgid,
                                       const JournalMatch& earlier)
{
    JournalEntry entry;
    entry.connectionId = connection.m_ID;
    entry.accountId = account.m_ID;
    entry.initialRecords = initialRecords;
    entry.from = from;
    entry.to = to;
    entry.subject = subject;
    entry.identity = JournalIdentity::of(muid, msgid);
    entry.earlier = earlier;
    return Journal(configDatabase(), settings).saveMessage(message.mimeBytes(), entry, connection.keepsEmlCopy());
}

ImportCheck IsMessageImported(int connectionId, AppSettings& settings, const QString& muid, const QString& msgid)
{
    return LookUpMessage(connectionId, settings, muid, msgid).check;
}

JournalMatch LookUpMessage(int connectionId, AppSettings& settings, const QString& muid, const QString& msgid)
{
    return Journal(configDatabase(), settings).lookUp(connectionId, JournalIdentity::of(muid, msgid));
}

Status AddMessageRecord(AppSettings& settings, int rowId, PendingStep pending)
{
    return CountImports(settings, {rowId}, pending);
}

Status CountImports(AppSettings& settings, const std::vector<int>& rowIds, PendingStep pending)
{
    return Journal(configDatabase(), settings).countImports(rowIds, pending);
}

Status SyncEmlCopies(AppSettings& settings, const QStringList& relatives)
{
    return Journal(configDatabase(), settings).syncCopies(relatives);
}

Status SyncJournal()
{
    return configDatabase().syncToDisk();
}

Status SetPendingStep(AppSettings& settings, const std::vector<int>& rowIds, PendingStep pending)
{
    return Journal(configDatabase(), settings).setPending(rowIds, pending);
}

QString GetEmlFile(AppSettings& settings, int rowId)
{
    return Journal(configDatabase(), settings).emlFile(rowId);
}
