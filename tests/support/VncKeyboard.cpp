/*
 * Speaks the client side of an RFB 3.3 handshake over a QTcpSocket and then writes raw key-event
 * messages. readExactly carries the handshake: it waits up to five seconds at a time until the
 * requested number of bytes has arrived. connectTo has to succeed before pressReturn sends
 * anything.
 */
#include "support/VncKeyboard.h"

#include <QHostAddress>
#include <QtEndian>

namespace {

constexpr int kWaitMs = 5000;
constexpr quint32 kReturnKey = 0xff0d;  // the X key symbol
constexpr char kKeyEvent = 4;

}  // namespace

bool VncKeyboard::readExactly(qint64 size, QByteArray& bytes)
{
    bytes.clear();
    while (bytes.size() < size) {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(kWaitMs))
            return false;
        // Reads only what is still missing, so the bytes of a later message stay in the socket.
        bytes += m_socket.read(size - bytes.size());
    }
    return true;
}

bool VncKeyboard::connectTo(quint16 port)
{
    m_socket.abort();
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray bytes;
    // The server's 12-byte version string is checked only for its RFB prefix; the client answers
    // with version 3.3 in every case.
    if (!m_socket.waitForConnected(kWaitMs) || !readExactly(12, bytes) || !bytes.startsWith("RFB "))
        return false;
    m_socket.write("RFB 003.003\n");
    // Security "none", then a shared session and the server's description of its screen and name.
    if (!readExactly(4, bytes) || qFromBigEndian<quint32>(bytes.constData()) != 1)
        return false;
    m_socket.write(QByteArray(1, '\1'));
    if (!readExactly(24, bytes))
        return false;
    // The 24-byte server description ends with the name length at offset 20; a length of 4096 or
    // more is refused, otherwise the name is read and dropped.
    const quint32 nameLength = qFromBigEndian<quint32>(bytes.constData() + 20);
    return nameLength < 4096 && readExactly(nameLength, bytes);
}

bool VncKeyboard::pressReturn()
{
    for (const char down : {'\1', '\0'}) {
        // Each key event is 8 bytes: type 4, the down flag, two padding bytes, then the key symbol
        // big-endian at offset 4.
        QByteArray event(8, '\0');
        event[0] = kKeyEvent;
        event[1] = down;
        qToBigEndian<quint32>(kReturnKey, event.data() + 4);
        m_socket.write(event);
    }
    // waitForBytesWritten is false when nothing was left to write, so a buffer already flushed
    // also counts as success.
    return m_socket.waitForBytesWritten(kWaitMs) || m_socket.bytesToWrite() == 0;
}
