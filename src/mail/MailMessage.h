#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

// One e-mail message, parsed from its raw bytes.
//
// A value type: copies share the parsed content, which never changes after parsing, so copies may be
// handed between threads. The raw bytes are kept exactly as received for the .eml copy and the MIME column.
// A header message (POP3 "TOP n 2", IMAP "BODY.PEEK[HEADER]") is a MailMessage parsed from the header
// bytes; the sessions attach the transport data (UIDL, UID, flags, sequence number) that later fetches need.
//
// Attachment indexes are 0-based.
class MailMessage
{
public:
    // Multiparts nested deeper than this are hostile or broken: the parts below are not read.
    static constexpr int kMaxNesting = 64;

    // An empty message: no headers, no body, no bytes.
    MailMessage();

    // Parses raw RFC 5322/MIME bytes. Malformed input gives a best-effort parse, never a crash; empty input
    // gives a message without headers and body.
    static Result<MailMessage> fromBytes(const QByteArray& raw);
    // Parses a header message: its header fields as fromBytes() reads them. Whether a body after the fields
    // is read, and whether a message without one counts as having an empty text body, is not fixed: a
    // header message is for its fields.
    static Result<MailMessage> fromHeaderBytes(const QByteArray& raw);
    // Parses a whole message whose header message was read before: where the message begins with the
    // header block that header was read from, its fields are taken from header instead of read again.
    static Result<MailMessage> fromBytes(const QByteArray& raw, const MailMessage& header);

    // The bytes exactly as received.
    const QByteArray& mimeBytes() const;

    // Header texts, RFC 2047 words decoded.
    QString subject() const;
    QString from() const;         // "Name <address>", or the address alone when there is no name
    QString fromName() const;     // the sender's display name
    QString fromAddress() const;  // the sender's address
    QString displayName() const { return fromName(); }

    int toCount() const;
    QString to(int i) const;  // "Name <address>" or the address; empty when out of range
    QString toAddress(int i) const;
    QString toName(int i) const;
    QString firstTo() const { return to(0); }

    QString cc() const;       // the CC header field
    QString replyTo() const;  // the Reply-To header field

    // The first header field of that name (case-insensitive), unfolded, RFC 2047 words decoded;
    // empty when there is none.
    QString header(const QString& name) const;
    bool hasHeader(const QString& name) const;
    QString messageId() const { return header(QStringLiteral("Message-ID")); }

    // The message date; invalid QDateTime when the message has no readable Date header.
    bool hasDate() const;
    QDateTime dateUtc() const;
    QDateTime dateLocal() const;

    // Bodies as text, converted from their charsets and transfer encodings.
    QString body() const;  // the HTML body when there is one, else the text body
    QString plainTextBody() const;
    QString htmlBody() const;
    bool hasHtmlBody() const;
    bool hasPlainTextBody() const;
    // Whether parts lay deeper than kMaxNesting levels of multiparts and were left unread: the bodies and
    // attachments miss what they held. An attached message is one attachment, whatever it nests.
    bool nestsTooDeep() const;

    // Writes mimeBytes() unchanged to path.
    Status saveEml(const QString& path) const;

    // Attachments in message order: parts with a disposition of "attachment" or with a file name.
    int attachmentCount() const;
    QString attachmentFileName(int i) const;
    QString attachmentContentType(int i) const;  // "type/subtype", lower-case
    qint64 attachmentSize(int i) const;          // decoded bytes (decodes them)
    QByteArray attachmentData(int i) const;      // decoded bytes, decoded on every call

    // Transport data, set by the mailbox sessions.
    QString uidl() const { return m_uidl; }
    void setUidl(const QString& uidl) { m_uidl = uidl; }
    quint32 uid() const { return m_uid; }
    void setUid(quint32 uid) { m_uid = uid; }
    QStringList flags() const { return m_flags; }
    void setFlags(const QStringList& flags) { m_flags = flags; }
    // Case-insensitive; "Deleted" also matches the system flag "\Deleted".
    bool hasFlag(const QString& flag) const;
    int sequenceNumber() const { return m_sequenceNumber; }
    void setSequenceNumber(int number) { m_sequenceNumber = number; }

    struct Content;  // the parsed, immutable part

private:
    explicit MailMessage(std::shared_ptr<const Content> content);
    const Content& content() const;

    std::shared_ptr<const Content> m_content;
    QString m_uidl;
    quint32 m_uid = 0;
    QStringList m_flags;
    int m_sequenceNumber = 0;
};
