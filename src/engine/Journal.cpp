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

const QString kConId = QStringLiteral("CONID");
const QString kMuid = QStringLiteral("MUID");
const QString kMsgId = QStringLiteral("MSGID");
const QString kRecords = QStringLiteral("RECORDS");

// An empty id is still a text ("" and not NULL), so that it compares equal to the stored empty text.
QString idText(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The identity conditions of the journal queries, after CONID.
void addIdentity(RecordFilter& filter, const JournalIdentity& identity)
{
    if (!identity.byMessageId())
        filter.equal(kMuid, SqlValue(idText(identity.muid)));
    filter.equal(kMsgId, SqlValue(idText(identity.msgid)));
}

Status unavailable(const QString& what)
{
    return Status::failure(QStringLiteral("message journal unavailable: ") + what);
}

// Closes the record set at the end of the operation when it is open.
class CloseWhenOpen
{
public:
    explicit CloseWhenOpen(CTAVROLIN_EML& set) : m_set(set) {}
    ~CloseWhenOpen()
    {
        if (m_set.IsOpen())
            m_set.Close();
    }
    CloseWhenOpen(const CloseWhenOpen&) = delete;
    CloseWhenOpen& operator=(const CloseWhenOpen&) = delete;

private:
    CTAVROLIN_EML& m_set;
};

} // namespace

Journal::Journal(ConfigDatabase& database, AppSettings& settings) : m_db(database), m_settings(settings)
{
}

ImportCheck Journal::isImported(int connectionId, const JournalIdentity& identity)
{
    const auto guard = m_db.lock();
    if (!m_db.open())
        return ImportCheck::JournalUnavailable;
    CTAVROLIN_EML set(m_db);
    CloseWhenOpen closer(set);
    set.m_filter.equal(kConId, SqlValue(connectionId)).add(kRecords, FilterOp::Greater, SqlValue(0));
    addIdentity(set.m_filter, identity);
    if (!set.Open())
        return ImportCheck::JournalUnavailable;
    return set.GetRecordCount() > 0 ? ImportCheck::Imported : ImportCheck::NotImported;
}

Status Journal::addRow(const JournalEntry& entry, const QString& emlPath)
{
    const auto guard = m_db.lock();
    if (!m_db.open())
        return unavailable(m_db.lastOpenError());
    CTAVROLIN_EML set(m_db);
    CloseWhenOpen closer(set);
    // A new row needs an open set, not the journal's rows: a filter that selects none keeps it cheap.
    set.m_filter = RecordFilter::byId(-1);
    Status status = set.Open();
    if (!status)
        return unavailable(status.error());
    status = set.AddNew();
    if (!status)
        return unavailable(status.error());
    set.m_CONID = entry.connectionId;
    set.m_ACCID = entry.accountId;
    set.m_RECORDS = entry.initialRecords;
    set.m_RECEIVED = QDateTime::currentDateTime();
    set.m_FROM = CutToTextColumn(MaskAddress(m_settings, entry.from));
    set.m_TO = CutToTextColumn(entry.to);
    set.m_SUBJECT = CutToTextColumn(MaskSubject(m_settings, entry.subject));
    set.m_FILE = emlPath;
    set.m_MUID = idText(entry.identity.muid);
    set.m_MSGID = idText(entry.identity.msgid);
    status = set.Update();
    if (!status)
        return unavailable(status.error());
    return Status::success();
}

Status Journal::saveMessage(const QByteArray& rawMessage, const JournalEntry& entry, bool keepCopy, QString& emlPath)
{
    emlPath.clear();
    const QDateTime now = QDateTime::currentDateTime();
    const EmlArchive archive(m_settings.values().m_strEmlFolder, GetComputerNameString());
    QString relative;
    if (keepCopy) {
        const Result<QString> saved = archive.save(rawMessage, now);
        if (!saved) {
            m_settings.AddLogLine(QStringLiteral("ERROR: Cannot save .eml to:") +
                                  archive.fullPath(archive.relativePathFor(now)));
            return Status::failure(saved.error());
        }
        relative = saved.value();
    }
    const Status row = addRow(entry, relative);
    if (!row) {
        if (!relative.isEmpty())
            QFile::remove(archive.fullPath(relative));
        return row;
    }
    emlPath = relative;
    return Status::success();
}

Status Journal::countImport(int connectionId, const JournalIdentity& identity)
{
    const auto guard = m_db.lock();
    if (!m_db.open())
        return unavailable(m_db.lastOpenError());
    CTAVROLIN_EML set(m_db);
    CloseWhenOpen closer(set);
    set.m_filter.equal(kConId, SqlValue(connectionId));
    addIdentity(set.m_filter, identity);
    // The newest row of the message; rows of the same second by their id.
    set.m_sort.then(QStringLiteral("RECEIVED"), false).then(QStringLiteral("ID"), false);
    Status status = set.Open();
    if (!status)
        return unavailable(status.error());
    if (set.IsEOF())
        return Status::failure(QStringLiteral("message journal holds no row of the message"));
    status = set.Edit();
    if (!status)
        return unavailable(status.error());
    set.m_RECORDS += 1;
    status = set.Update();
    if (!status)
        return unavailable(status.error());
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
        CloseWhenOpen closer(set);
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

Status SaveMessageAndLog(AppSettings& settings, const MailMessage& message, const CTAVROLIN_CONNECTS& connection,
                         const CTAVROLIN_ACCOUNTS& account, const QString& from, const QString& subject,
                         const QString& to, int initialRecords, const QString& muid, const QString& msgid,
                         QString& emlPath)
{
    JournalEntry entry;
    entry.connectionId = connection.m_ID;
    entry.accountId = account.m_ID;
    entry.initialRecords = initialRecords;
    entry.from = from;
    entry.to = to;
    entry.subject = subject;
    entry.identity = JournalIdentity::of(muid, msgid);
    const bool keepCopy = connection.m_INT[0] != 1;
    return Journal(configDatabase(), settings).saveMessage(message.mimeBytes(), entry, keepCopy, emlPath);
}

ImportCheck IsMessageImported(int connectionId, AppSettings& settings, const QString& muid, const QString& msgid)
{
    return Journal(configDatabase(), settings).isImported(connectionId, JournalIdentity::of(muid, msgid));
}

Status AddMessageRecord(int connectionId, AppSettings& settings, const QString& muid, const QString& msgid)
{
    return Journal(configDatabase(), settings).countImport(connectionId, JournalIdentity::of(muid, msgid));
}

QString GetEmlFile(AppSettings& settings, int rowId)
{
    return Journal(configDatabase(), settings).emlFile(rowId);
}
