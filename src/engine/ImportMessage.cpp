#include "engine/ImportMessage.h"

#include "db/OdbcConnection.h"
#include "engine/FieldMap.h"
#include "engine/MessageTextDocument.h"
#include "engine/TableColumns.h"
#include "mail/MailMessage.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/CredentialCipher.h"
#include "store/StoredText.h"

void FieldMap::LoadMessageParts(const MailMessage& message)
{
    m_parts.m_strMimeAnsi = message.mimeBytes();
    m_parts.m_strMime = QString::fromUtf8(m_parts.m_strMimeAnsi);
    m_parts.clearAttachments();
    m_parts.m_strBody = message.body();
    for (int i = 0; i < message.attachmentCount(); ++i) {
        const QString name = message.attachmentFileName(i);
        const QString type = message.attachmentContentType(i);
        if (name.isEmpty() || type.isEmpty() || message.attachmentSize(i) < 1)
            continue;
        if (!m_parts.addAttachment(name, type, message.attachmentData(i)))
            break;  // every slot is taken
    }
}

namespace {

bool ImportIntoMap(FieldMap& map, const CTAVROLIN_CONNECTS& connection, const MailMessage& message,
                   const AppSettings& settings, const QString& emlPath)
{
    map.m_nConnectionMode = 0;
    map.m_strConnect = DecryptText(LoadTextFromBinary(connection.m_ODBC));
    map.m_strTable = connection.m_TABLE;
    const QString storedFields = LoadTextFromBinary(connection.m_FIELDS);
    map.Load(storedFields);
    // Excel sheets gain columns freely: their columns are read again for every message.
    if (map.m_strConnect.contains(QStringLiteral("*.xls"))) {
        const QString fields = ReadTableColumns(settings, map, storedFields);
        if (!fields.isEmpty())
            map.Load(fields);
    }
    map.LoadMessageParts(message);
    const QString document = BuildMessageText(settings, &message, emlPath);
    if (!map.ExtractValues(document))
        return false;
    return map.InsertRecord();
}

}  // namespace

bool ImportMessage(const CTAVROLIN_CONNECTS& connection, const MailMessage& message, const AppSettings& settings,
                   const QString& emlPath, OdbcConnection* target)
{
    FieldMap map;
    if (target) {
        map.m_database = std::move(*target);
        map.m_bKeepTargetOpen = true;
    }
    const bool imported = ImportIntoMap(map, connection, message, settings, emlPath);
    if (target)
        *target = std::move(map.m_database);
    return imported;
}
