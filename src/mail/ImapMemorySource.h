#pragma once

#include "mail/ImapByteSource.h"

// A byte source over a fixed buffer; the end of the buffer is the end of the stream.
class ImapMemorySource : public ImapByteSource
{
public:
    explicit ImapMemorySource(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    Result<QByteArray> readLine(qsizetype maxLength) override;
    Result<QByteArray> readBytes(qsizetype count) override;
    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};
