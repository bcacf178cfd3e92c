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

const QString kImportedByMessageId = QStringLiteral(
    "SELECT [ID] FROM TAVROLIN_EML WHERE [CONID] = ? AND [RECORDS] > ? AND [MSGID] = ? LIMIT 1");
const QString kImportedByBothIds = QStringLiteral(
    "SELECT [ID] FROM TAVROLIN_EML WHERE [CONID] = ? AND [RECORDS] > ? AND [MUID] = ? AND [MSGID] = ? LIMIT 1");
// Shaped like a query (see ConfigRecordset::Insert), so that the driver keeps it prepared and the
// changed row comes back.
const QString kCountImport = QStringLiteral(
    "WITH [counted] AS (SELECT 1) UPDATE TAVROLIN_EML SET [RECORDS] = [RECORDS] + 1 WHERE [ID] = ? RETURNING [ID]");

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

ImportCheck Journal::isImported(int connectionId, const JournalIdentity& identity)
{
    const auto guard = m_db.lock();
    if (!m_db.open())
        return ImportCheck::JournalUnavailable;
    std::vector<SqlValue> values{SqlValue(connectionId), SqlValue(0)};
    if (!identity.byMessageId())
        values.emplace_back(idText(identity.muid));
    values.emplace_back(idText(identity.msgid));
    const QString& sql = identity.byMessageId() ? kImportedByMessageId : kImportedByBothIds;
    const Result<OdbcStatement*> statement = runKept(m_db, sql, values);
    if (!statement)
        return ImportCheck::JournalUnavailable;
    const Result<bool> row = statement.value()->fetch();
    statement.value()->closeCursor();
    if (!row) {
        m_db.forget(sql);
        return ImportCheck::JournalUnavailable;
    }
    return row.value() ? ImportCheck::Imported : ImportCheck::NotImported;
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
    const QDateTime now = QDateTime::currentDateTime();
    const EmlArchive archive(m_settings.values().m_strEmlFolder, GetComputerNameString());
    QString relative;
    if (keepCopy) {
        const Result<QString> saved = archive.save(rawMessage, now);
        if (!saved) {
            m_settings.AddLogLine(QStringLiteral("ERROR: Cannot save .eml to:") +
                                  archive.fullPath(archive.relativePathFor(now)) + QStringLiteral(" (") + saved.error() + ')');
            return Result<SavedMessage>(saved.status());
        }
        relative = saved.value();
    }
    const Result<int> row = addRow(entry, relative);
    if (!row) {
        m_settings.AddLogLine(QStringLiteral("ERROR: The message journal could not be written: ") + row.error());
        if (!relative.isEmpty())
            QFile::remove(archive.fullPath(relative));
        return Result<SavedMessage>(row.status());
    }
    return SavedMessage{row.value(), relative};
}

Status Journal::countImport(int rowId)
{
    const auto guard = m_db.lock();
    if (!m_db.open())
        return unavailable(m_db.lastOpenError());
    const Result<OdbcStatement*> statement = runKept(m_db, kCountImport, {SqlValue(rowId)});
    if (!statement)
        return unavailable(statement.error());
    const Result<bool> row = statement.value()->fetch();
    statement.value()->closeCursor();
    if (!row) {
        m_db.forget(kCountImport);
        return unavailable(row.error());
    }
    if (!row.value())
        return Status::failure(QStringLiteral("message journal holds no row of the message"));
    return Status::success();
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
                                       int initialRecords, const QString& muid, const QString& msgid)
{
    JournalEntry entry;
    entry.connectionId = connection.m_ID;
    entry.accountId = account.m_ID;
    entry.initialRecords = initialRecords;
    entry.from = from;
    entry.to = to;
    entry.subject = subject;
    entry.identity = JournalIdentity::of(muid, msgid);
    return Journal(configDatabase(), settings).saveMessage(message.mimeBytes(), entry, connection.keepsEmlCopy());
}

ImportCheck IsMessageImported(int connectionId, AppSettings& settings, const QString& muid, const QString& msgid)
{
    return Journal(configDatabase(), settings).isImported(connectionId, JournalIdentity::of(muid, msgid));
}

Status AddMessageRecord(AppSettings& settings, int rowId)
{
    return Journal(configDatabase(), settings).countImport(rowId);
}

QString GetEmlFile(AppSettings& settings, int rowId)
{
    return Journal(configDatabase(), settings).emlFile(rowId);
}
