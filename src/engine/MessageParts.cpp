#include "engine/MessageParts.h"

void MessageParts::clearAttachments()
{
    m_attachments.fill(AttachmentSlot{});
}

const AttachmentSlot* MessageParts::slot(int k) const
{
    if (k < 1 || k > FieldMode::kAttachmentSlots)
        return nullptr;
    return &m_attachments[static_cast<size_t>(k - 1)];
}

bool MessageParts::addAttachment(const QString& name, const QString& type, const QByteArray& data)
{
    if (name.isEmpty() || type.isEmpty() || data.isEmpty())
        return false;
    for (AttachmentSlot& s : m_attachments) {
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
