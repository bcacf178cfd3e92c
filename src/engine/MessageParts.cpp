/*
 * Collects the parts of one mail message that the mapped columns need. PartsWanted::of scans a
 * field map to pick which of MIME text, body and attachments to extract. LoadMessageParts copies
 * those parts from the message and places qualifying attachments into the fixed slot array through
 * addAttachment.
 */
#include "engine/MessageParts.h"

#include "engine/FieldMap.h"
#include "mail/MailMessage.h"
#include "mail/RawText.h"

void MessageParts::clearAttachments()
{
    // An empty name frees a slot, so filling starts again from slot 1.
    m_attachments.fill(AttachmentSlot{});
}

const AttachmentSlot* MessageParts::slot(int k) const
{
    if (k < 1 || k > FieldMode::kAttachmentSlots)
        return nullptr;
    // Slot numbers are 1-based: slot 1 is element 0.
    return &m_attachments[static_cast<size_t>(k - 1)];
}

bool MessageParts::addAttachment(const QString& name, const QString& type, const QByteArray& data)
{
    if (name.isEmpty() || type.isEmpty() || data.isEmpty())
        return false;
    for (AttachmentSlot& s : m_attachments) {
        // Only the name marks a slot as taken, so attachments fill the slots in the order they are
        // added.
        if (!s.name.isEmpty())
            continue;
        s.data = data;
        s.size = static_cast<uint32_t>(data.size());
        s.name = name;
        s.type = type;
        return true;
    }
    return false;
}

PartsWanted PartsWanted::of(const FieldMap& map)
{
    // Starts from false, overriding the true defaults, so an empty map wants no part.
    PartsWanted wanted{false, false, false};
    for (const FieldMapEntry& field : map.m_fields) {
        wanted.mimeText = wanted.mimeText || field.rule.mode == FieldMode::MimeText;
        wanted.body = wanted.body || field.rule.mode == FieldMode::BodyText;
        // Only modes after AttachmentName ask for attachment data; AttachmentName itself does not.
        wanted.attachments = wanted.attachments || field.rule.mode > FieldMode::AttachmentName;
    }
    return wanted;
}

MessageParts LoadMessageParts(const MailMessage& message, const PartsWanted& wanted)
{
    MessageParts parts;
    // The raw bytes are copied whatever is wanted; only decoding them to text is optional.
    parts.m_strMimeAnsi = message.mimeBytes();
    if (wanted.mimeText)
        parts.m_strMime = DecodeRawText(parts.m_strMimeAnsi);
    if (wanted.body)
        parts.m_strBody = message.body();
    for (int i = 0; wanted.attachments && i < message.attachmentCount(); ++i) {
        const QString name = message.attachmentFileName(i);
        const QString type = message.attachmentContentType(i);
        if (name.isEmpty() || type.isEmpty())
            continue;
        const QByteArray data = message.attachmentData(i);
        if (data.isEmpty())
            continue;
        // Empty name, type and data were already skipped, so false here means the slots are full.
        if (!parts.addAttachment(name, type, data))
            break;  // every slot is taken
    }
    return parts;
}
