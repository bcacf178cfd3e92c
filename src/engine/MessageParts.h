#pragma once

#include "engine/FieldRule.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class FieldMap;
class MailMessage;

// One attachment slot of a message; a slot whose file name is empty is free.
struct AttachmentSlot
{
    QByteArray data;
    uint32_t size = 0;  // byte count of data
    QString name;
    QString type;
};

// The parts of the message being imported, filled once per message.
struct MessageParts
{
    QString m_strMime;        // the whole MIME source as text
    QByteArray m_strMimeAnsi;  // the same source as the server sent its bytes
    std::array<AttachmentSlot, FieldMode::kAttachmentSlots> m_attachments;  // slots 1..30 at 0..29
    QString m_strBody;

    void clearAttachments();
    // Slot k (1..30); null outside that range.
    const AttachmentSlot* slot(int k) const;
    // Puts an attachment with a file name, a content type and at least one byte into the first free
    // slot. False when it does not qualify or every slot is taken.
    bool addAttachment(const QString& name, const QString& type, const QByteArray& data);
};

// Which parts the fields of a map take, so that a message is not decoded for parts no column holds.
struct PartsWanted
{
    bool mimeText = true;
    bool body = true;
    bool attachments = true;

    static PartsWanted of(const FieldMap& map);
};

// The parts of a message: its source as bytes and, as wanted, as text, its body, and the attachments
// that have a file name, a content type and data, in message order up to the 30 slots.
MessageParts LoadMessageParts(const MailMessage& message, const PartsWanted& wanted = {});
