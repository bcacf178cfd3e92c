/*
 * Serves an ImapByteSource from a fixed buffer, moving m_pos past each line or byte run it
 * returns; a failed read leaves m_pos where it was.
 */
#include "mail/ImapMemorySource.h"

Result<QByteArray> ImapMemorySource::readLine(qsizetype maxLength)
{
    const qsizetype end = m_bytes.indexOf('\n', m_pos);
    if (end < 0)
        return Result<QByteArray>::failure(QStringLiteral("Connection closed by the server."));
    qsizetype lineEnd = end;
    // A CR is dropped only right before the LF, so "ab\r\n" gives "ab"; a line with no LF left
    // counts as a closed connection.
    if (lineEnd > m_pos && m_bytes.at(lineEnd - 1) == '\r')
        --lineEnd;
    if (lineEnd - m_pos > maxLength)
        return Result<QByteArray>::failure(QStringLiteral("Reply line too long."));
    QByteArray line = m_bytes.mid(m_pos, lineEnd - m_pos);
    m_pos = end + 1;
    return line;
}

Result<QByteArray> ImapMemorySource::readBytes(qsizetype count)
{
    if (count < 0 || count > m_bytes.size() - m_pos)
        return Result<QByteArray>::failure(QStringLiteral("Connection closed by the server."));
    QByteArray bytes = m_bytes.mid(m_pos, count);
    m_pos += count;
    return bytes;
}
