#include "engine/FieldExtractor.h"
#include "engine/FieldMap.h"
#include "engine/ValueConvert.h"

namespace {

// Step 2 of preparation: attachment properties replace the text. False when the mode is none of them.
bool attachmentProperty(const MessageParts& parts, int mode, QString& text)
{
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

void FieldMap::ResetValues()
{
    for (int i = 0; i < fieldCount(); ++i) {
        m_values.append(QString());
        m_paramNumbers.push_back(0);
    }
}

void FieldMap::FreeBuffers()
{
    m_paramBuffers.clear();
}

void FieldMap::PrepareValues()
{
    FreeBuffers();
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldMapEntry& field = m_fields[static_cast<size_t>(i)];
        const int mode = field.rule.mode;
        QString text = i < m_values.size() ? m_values.at(i) : QString();
        if (text.isEmpty())
            text = field.rule.defaultValue;
        attachmentProperty(m_parts, mode, text);
        text = ConvertForSqlType(field.column.sqlType, withoutAnnotations(text).trimmed());

        if (mode < FieldMode::MimeText) {
            text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            m_paramBuffers.push_back(ParameterBuffer::text(text));
        } else if (mode == FieldMode::MimeText) {
            m_paramBuffers.push_back(ParameterBuffer::text(m_parts.m_strMime));
        } else if (mode == FieldMode::BodyText) {
            m_paramBuffers.push_back(ParameterBuffer::text(m_parts.m_strBody));
        } else if (mode == FieldMode::MimeBytes) {
            m_paramBuffers.push_back(ParameterBuffer::bytes(m_parts.m_strMimeAnsi));
        } else if (mode > FieldMode::AttachmentData && mode < FieldMode::AttachmentData + 100) {
            m_paramBuffers.push_back(ParameterBuffer());
        } else {
            // Attachment properties, and codes that are no mode, bind their text unchanged.
            m_paramBuffers.push_back(ParameterBuffer::text(text));
        }
    }
}
