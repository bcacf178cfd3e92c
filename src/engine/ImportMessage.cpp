/*
 * Turns one message into a row: columns are reloaded when the target rereads them per message,
 * only the parts the field map wants are loaded, and values are extracted before the importer is
 * readied.
 */
#include "engine/ImportMessage.h"

#include "engine/FieldExtractor.h"
#include "engine/MessageParts.h"
#include "engine/MessageTextDocument.h"
#include "engine/TargetImporter.h"
#include "mail/MailMessage.h"

Result<RowParameters> ImportMessage(TargetImporter& importer, const MailMessage& message, const AppSettings& settings,
                                    const QString& emlPath)
{
    if (importer.target().rereadsColumnsPerMessage())
        importer.ReloadColumns(settings);
    const MessageParts parts = LoadMessageParts(message, PartsWanted::of(importer.fieldMap()));
    const FieldValues values = ExtractValues(importer.fieldMap(), BuildMessageText(settings, &message, emlPath));
    // Nothing was extracted, so the importer is never made ready and no row is made.
    if (!values.extracted)
        return Result<RowParameters>::failure(QString());
    if (const Status ready = importer.makeReady(); !ready)
        return ready;
    return importer.makeRow(values, parts);
}
