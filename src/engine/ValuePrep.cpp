/*
 * Builds the parameter buffers in field order. Each field's text passes through the default, the
 * attachment property, annotation removal and SQL-type conversion, in that order. The field's mode
 * then decides whether that text or a whole message part is bound.
 */
#include "engine/ValuePrep.h"

#include "engine/FieldExtractor.h"
#include "engine/FieldMap.h"
#include "engine/ValueConvert.h"

namespace {

// Step 2 of preparation: attachment properties replace the text. False when the mode is none of them.
bool attachmentProperty(const MessageParts& parts, int mode, QString& text)
{
    // The first property whose attachmentSlot is non-zero wins; its slot number goes to parts.slot
    // as given.
    if (int k = FieldMode::attachmentSlot(mode, FieldMode::AttachmentName)) {
        text = parts.slot(k)->name;
        return true;
    }
    if (int k = FieldMode::attachmentSlot(mode, FieldMode::AttachmentSize)) {
        text = QString::number(parts.slot(k)->size);
        return true;
    }
    if (int k = FieldMode::attachmentSlot(mode, FieldMode::AttachmentType)) {
        text = parts.slot(k)->type;
        return true;
    }
    return false;
}

QString withoutAnnotations(QString text)
{
    for (const QString& tag : AnnotationTags())
        text.remove(tag);
    return text;
}

}  // namespace

std::vector<ParameterBuffer> PrepareValues(const FieldMap& map, const QStringList& values, const MessageParts& parts)
{
    std::vector<ParameterBuffer> buffers;
    buffers.reserve(map.m_fields.size());
    for (int i = 0; i < map.fieldCount(); ++i) {
        const FieldMapEntry& field = map.m_fields[static_cast<size_t>(i)];
        const int mode = field.rule.mode;
        // Fields beyond the end of values, and empty values, take the rule's default, which an
        // attachment property then overrides.
        QString text = i < values.size() ? values.at(i) : QString();
        if (text.isEmpty())
            text = field.rule.defaultValue;
        attachmentProperty(parts, mode, text);
        // Conversion runs for every mode, so an attachment size bound to an INTEGER column also
        // passes through NormalizeNumberField.
        text = ConvertForSqlType(field.column.sqlType, withoutAnnotations(text).trimmed());

        if (mode < FieldMode::MimeText) {
            // Only the plain text modes get CRLF line ends, and only after conversion.
            text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            buffers.push_back(ParameterBuffer::text(text));
        } else if (mode == FieldMode::MimeText) {
            buffers.push_back(ParameterBuffer::text(parts.m_strMime));
        } else if (mode == FieldMode::BodyText) {
            buffers.push_back(ParameterBuffer::text(parts.m_strBody));
        } else if (mode == FieldMode::MimeBytes) {
            buffers.push_back(ParameterBuffer::bytes(parts.m_strMimeAnsi));
        } else if (mode > FieldMode::AttachmentData && mode < FieldMode::AttachmentData + 100) {
            buffers.push_back(ParameterBuffer());
        } else {
            // Attachment properties, and codes that are no mode, bind their text unchanged.
            buffers.push_back(ParameterBuffer::text(text));
        }
    }
    return buffers;
}
