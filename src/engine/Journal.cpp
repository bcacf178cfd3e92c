#include "engine/Journal.h"

#include "app/AppSettings.h"
#include "app/ComputerName.h"
#include "base/LocalTime.h"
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
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <tuple>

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

Status asJournalFailure(const Status& status)
{
    return status ? status : unavailable(status.error());
}

// A window of messages is looked up in one statement per kind of identity: every row of the
// connection with an identity's ids comes back under the identity's slot, and preferred() picks one.
// The slots are fixed, so that one kept statement serves a run; the unused ones repeat the last
// identity and are left out by the number of slots in use.
constexpr size_t kLookUpSlots = 16;

QString lookUpSql(bool byMessageId)
{
    QStringList wanted;
    for (size_t slot = 0; slot < kLookUpSlots; ++slot)
        wanted << QStringLiteral("(%1,?,?)").arg(slot);
    // CROSS JOIN keeps the identities the outer loop, so each is an index search.
    return QStringLiteral(
               "WITH [wanted]([SLOT],[MUID],[MSGID]) AS (VALUES %1) "
               "SELECT w.[SLOT], e.[ID], e.[RECORDS] > 0, e.[MUID] = w.[MUID], e.[INT0], e.[FILE], e.[TEXT1] "
               "FROM [wanted] w CROSS JOIN TAVROLIN_EML e ON e.[CONID] = ? AND e.[MSGID] = w.[MSGID]%2 "
               "WHERE w.[SLOT] < ?")
        .arg(wanted.join(QLatin1Char(',')),
             byMessageId ? QString() : QStringLiteral(" AND e.[MUID] = w.[MUID]"));
}

const QString kLookUpByMessageId = lookUpSql(true);
const QString kLookUpByBothIds = lookUpSql(false);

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
const QString kMarkCommit = QStringLiteral(
    "WITH [marked] AS (SELECT 1) UPDATE TAVROLIN_EML SET [TEXT1] = ? WHERE [ID] IN (%1) RETURNING [ID]")
    .arg(kRowGroupMarkers);
const QString kSetFile = QStringLiteral(
    "WITH [copy] AS (SELECT 1) UPDATE TAVROLIN_EML SET [FILE] = ? WHERE [ID] = ? RETURNING [ID]");

PendingStep pendingOf(int value)
{
    return value == int(PendingStep::Delete) || value == int(PendingStep::Move) ? PendingStep(value)
                                                                                : PendingStep::None;
}

// A journal row with one identity's ids. counted and sameMuid are SQL's comparisons: 1, 0, or -1 for
// NULL, which SQL also ranks last.
struct Candidate
{
    int rowId = 0;
    int counted = -1;
    int sameMuid = -1;
    PendingStep pending = PendingStep::None;
    QString file;
    QString commitMark;
};

// The one rule of the look-up: a counted row first, then the one with the message's MUID, then the
// newest.
bool preferred(const Candidate& a, const Candidate& b)
{
    return std::tie(a.counted, a.sameMuid, a.rowId) > std::tie(b.counted, b.sameMuid, b.rowId);
}

// The pending step only of a row with the message's MUID: a twin with the same Message-ID is never
// deleted. A retry takes only an uncounted row with the same MUID.
JournalMatch matchOf(const std::optional<Candidate>& row)
{
    if (!row)
        return {ImportCheck::NotImported, 0, PendingStep::None, {}, {}};
    const bool sameMuid = row->sameMuid == 1;
    if (row->counted == 1)
        return {ImportCheck::Imported, row->rowId, sameMuid ? row->pending : PendingStep::None, {}, {}};
    if (sameMuid)
        return {ImportCheck::NotImported, row->rowId, PendingStep::None, row->file, row->commitMark};
    return {ImportCheck::NotImported, 0, PendingStep::None, {}, {}};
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

int rankOf(const SqlValue& comparison)
{
    return comparison.isNull() ? -1 : comparison.toInt();
}

// One row of a look-up and the slot of the identity it belongs to.
Result<std::pair<int, Candidate>> readCandidate(OdbcStatement& query)
{
    const Result<SqlValue> slot = query.value(1, SqlValue::Kind::Int32);
    const Result<SqlValue> id = query.value(2, SqlValue::Kind::Int32);
    const Result<SqlValue> counted = query.value(3, SqlValue::Kind::Int32);
    const Result<SqlValue> sameMuid = query.value(4, SqlValue::Kind::Int32);
    const Result<QString> pending = query.text(5);
    const Result<QString> file = query.text(6);
    const Result<QString> mark = query.text(7);
    for (const Status& status : {slot.status(), id.status(), counted.status(), sameMuid.status(), pending.status(),
                                 file.status(), mark.status()}) {
        if (!status)
            return Result<std::pair<int, Candidate>>(status);
    }
    return std::pair(slot->toInt(), Candidate{id->toInt(), rankOf(counted.value()), rankOf(sameMuid.value()),
                                              pendingOf(pending->toInt()), file.value(), mark.value()});
}

// The preferred row of each identity of one round (at most kLookUpSlots identities of one kind);
// the caller holds the lock.
Result<std::vector<std::optional<Candidate>>> lookUpRound(ConfigDatabase& db, int connectionId, bool byMessageId,
                                                           const std::vector<const JournalIdentity*>& round)
{
    using Rows = std::vector<std::optional<Candidate>>;
    const QString& sql = byMessageId ? kLookUpByMessageId : kLookUpByBothIds;
    std::vector<SqlValue> values;
    for (size_t slot = 0; slot < kLookUpSlots; ++slot) {
        const JournalIdentity& identity = *round[std::min(slot, round.size() - 1)];
        values.emplace_back(idText(identity.muid));
        values.emplace_back(idText(identity.msgid));
    }
    values.emplace_back(connectionId);
    values.emplace_back(int(round.size()));
    const Result<OdbcStatement*> statement = runKept(db, sql, values);
    if (!statement)
        return Result<Rows>(statement.status());
    OdbcStatement& query = *statement.value();
    Rows best(round.size());
    Status read = Status::success();
    for (;;) {
        const Result<bool> row = query.fetch();
        if (!row || !row.value()) {
            read = row.status();
            break;
        }
        const Result<std::pair<int, Candidate>> candidate = readCandidate(query);
        read = candidate.status();
        if (!candidate)
            break;
        const auto& [slot, found] = candidate.value();
        if (slot >= 0 && size_t(slot) < best.size() && (!best[slot] || preferred(found, *best[slot])))
            best[slot] = found;
    }
    query.closeCursor();
    if (!read) {
        db.forget(sql);
        return Result<Rows>(read);
    }
    return best;
}

} // namespace

Journal::Journal(ConfigDatabase& database, AppSettings& settings) : m_db(database), m_settings(settings)
{
}

JournalMatch Journal::lookUp(int connectionId, const JournalIdentity& identity)
{
    return lookUpAll(connectionId, {identity}).front();
}

std::vector<JournalMatch> Journal::lookUpAll(int connectionId, const std::vector<JournalIdentity>& identities)
{
    const std::vector<JournalMatch> unreadable(identities.size());
    const auto guard = m_db.lock();
    if (!m_db.open())
        return unreadable;
    std::vector<JournalMatch> matches(identities.size());
    for (const bool byMessageId : {true, false}) {
        std::vector<size_t> ofKind;
        for (size_t i = 0; i < identities.size(); ++i) {
            if (identities[i].byMessageId() == byMessageId)
                ofKind.push_back(i);
        }
        for (size_t first = 0; first < ofKind.size(); first += kLookUpSlots) {
            const size_t end = std::min(first + kLookUpSlots, ofKind.size());
            std::vector<const JournalIdentity*> round;
            for (size_t i = first; i < end; ++i)
                round.push_back(&identities[ofKind[i]]);
            const Result<std::vector<std::optional<Candidate>>> rows =
                lookUpRound(m_db, connectionId, byMessageId, round);
            if (!rows)
                return unreadable;
            for (size_t i = first; i < end; ++i)
                matches[ofKind[i]] = matchOf(rows.value()[i - first]);
        }
    }
    return matches;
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

Result<SavedMessage> Journal::saveMessage(const QByteArray& rawMessage, const JournalEntry& entry, bool keepCopy,
                                          const QStringList& inFlight)
{
    const int retryId = entry.earlier.check == ImportCheck::NotImported ? entry.earlier.rowId : 0;
    const EmlArchive archive(m_settings.values().m_strEmlFolder, GetComputerNameString());
    SavedMessage saved;
    saved.rowId = retryId;
    if (retryId > 0 && !keepCopy)
        return saved;
    if (retryId > 0) {
        const Result<QString> earlier = archive.resolve(entry.earlier.file);
        if (earlier && holdsBytes(earlier.value(), rawMessage)) {
            saved.emlPath = entry.earlier.file;
            return saved;
        }
    }
    // The earlier try's copy is gone or holds other bytes: its row names the new one.
    saved.entry = entry;
    if (!keepCopy)
        return saved;
    const QDateTime now = localWallClockNow();
    const Result<QString> reserved = archive.reserveName(now, inFlight);
    if (!reserved)
        return copyFailed(archive.fullPath(archive.relativePathFor(now)), reserved.status());
    saved.emlPath = reserved.value();
    Result<std::unique_ptr<PendingEmlCopy>> copy = archive.writePending(rawMessage, saved.emlPath);
    if (!copy)
        return copyFailed(archive.fullPath(saved.emlPath), copy.status());
    saved.copy = std::move(copy).value();
    return saved;
}

Status Journal::writeSaved(const std::vector<SavedMessage*>& saved)
{
    // The rows name the copies before the copies get those names: a crash between the two leaves rows
    // whose copies are missing, which a retry writes again, never a copy the journal does not know.
    if (const Status written = writeRows(saved); !written) {
        m_settings.AddLogLine(QStringLiteral("ERROR: The message journal could not be written: ") + written.error());
        return written;
    }
    std::vector<PendingEmlCopy*> copies;
    for (SavedMessage* message : saved) {
        if (message->copy && !message->copy->placed())
            copies.push_back(message->copy.get());
    }
    if (const Status placed = EmlArchive::place(copies); !placed) {
        m_settings.AddLogLine(QStringLiteral("ERROR: Cannot save .eml to:") + placed.error());
        return Status::failure(QStringLiteral("Cannot save .eml: ") + placed.error());
    }
    return Status::success();
}

Status Journal::writeRows(const std::vector<SavedMessage*>& saved)
{
    std::vector<SavedMessage*> pending;
    for (SavedMessage* message : saved) {
        if (message->entry)
            pending.push_back(message);
    }
    if (pending.empty())
        return Status::success();
    const auto guard = m_db.lock();
    if (!m_db.open())
        return unavailable(m_db.lastOpenError());
    // One transaction for the group: its rows cost one commit.
    OdbcConnection& connection = m_db.connection();
    if (const Status begun = connection.setAutoCommit(false); !begun)
        return unavailable(begun.error());
    Status written = Status::success();
    std::vector<int> added(pending.size(), 0);
    for (size_t i = 0; i < pending.size() && written; ++i) {
        const SavedMessage& message = *pending[i];
        if (message.rowId > 0) {
            written = setFile(message.rowId, message.emlPath);
        } else {
            const Result<int> row = addRow(*message.entry, message.emlPath);
            written = row.status();
            added[i] = row.valueOr(0);
        }
    }
    // The rows' own failures say what they are; those of the transaction are the journal's.
    if (written)
        written = asJournalFailure(connection.commit());
    if (!written)
        (void)connection.rollback();  // the write's failure is the one reported
    if (const Status restored = connection.setAutoCommit(true); !restored && written)
        written = unavailable(restored.error());
    if (!written)
        return written;
    for (size_t i = 0; i < pending.size(); ++i) {
        if (added[i] > 0)
            pending[i]->rowId = added[i];
        pending[i]->entry.reset();
    }
    return Status::success();
}

Result<SavedMessage> Journal::copyFailed(const QString& path, const Status& failure)
{
    m_settings.AddLogLine(QStringLiteral("ERROR: Cannot save .eml to:") + path + QStringLiteral(" (") + failure.error()
                          + ')');
    return Result<SavedMessage>(failure);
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
    return updateInGroups(kCountImports, rowIds, SqlValue(int(pending)));
}

Status Journal::setPending(const std::vector<int>& rowIds, PendingStep pending)
{
    return updateInGroups(kSetPending, rowIds, SqlValue(int(pending)));
}

Status Journal::markCommit(const std::vector<int>& rowIds, const QString& mark)
{
    return updateInGroups(kMarkCommit, rowIds, SqlValue(mark));
}

Status Journal::updateInGroups(const QString& sql, const std::vector<int>& rowIds, const SqlValue& value)
{
    for (size_t first = 0; first < rowIds.size(); first += kRowGroup) {
        std::vector<SqlValue> values{value};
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

EmlFile Journal::emlFile(int rowId)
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
        return {EmlFile::State::Outside, {}, {}};
    const QString resolved = QFileInfo(full.value()).canonicalFilePath();
    // Relative to the folder again, in its cleaned form.
    return {EmlFile::State::Copy, full.value().mid(QDir::cleanPath(archive.root()).size() + 1),
            resolved.isEmpty() ? full.value() : resolved};
}

Result<SavedMessage> SaveMessageAndLog(AppSettings& settings, const MailMessage& message,
                                       const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                                       const QString& from, const QString& subject, const QString& to,
                                       int initialRecords, const QString& muid, const QString& msgid,
                                       const JournalMatch& earlier, const QStringList& inFlight)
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
    return Journal(configDatabase(), settings).saveMessage(message.mimeBytes(), entry, connection.keepsEmlCopy(),
                                                           inFlight);
}

Status WriteSavedMessages(AppSettings& settings, const std::vector<SavedMessage*>& saved)
{
    return Journal(configDatabase(), settings).writeSaved(saved);
}

ImportCheck IsMessageImported(int connectionId, AppSettings& settings, const QString& muid, const QString& msgid)
{
    return LookUpMessage(connectionId, settings, muid, msgid).check;
}

JournalMatch LookUpMessage(int connectionId, AppSettings& settings, const QString& muid, const QString& msgid)
{
    return Journal(configDatabase(), settings).lookUp(connectionId, JournalIdentity::of(muid, msgid));
}

std::vector<JournalMatch> LookUpMessages(int connectionId, AppSettings& settings,
                                         const std::vector<JournalIdentity>& identities)
{
    return Journal(configDatabase(), settings).lookUpAll(connectionId, identities);
}

Status CountImports(AppSettings& settings, const std::vector<int>& rowIds, PendingStep pending)
{
    return Journal(configDatabase(), settings).countImports(rowIds, pending);
}

Status SyncJournal()
{
    return configDatabase().syncToDisk();
}

Status SetPendingStep(AppSettings& settings, const std::vector<int>& rowIds, PendingStep pending)
{
    return Journal(configDatabase(), settings).setPending(rowIds, pending);
}

EmlFile GetEmlFile(AppSettings& settings, int rowId)
{
    return Journal(configDatabase(), settings).emlFile(rowId);
}
