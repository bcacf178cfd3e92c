#pragma once

#include <QTcpSocket>

// Presses keys in a program started with Qt's VNC platform (QT_QPA_PLATFORM=vnc:port=N): the way a test
// answers a message box of the real program, which no other process can reach on the offscreen platform.
// Speaks the least of RFB 3.3: no security, then key events.
class VncKeyboard
{
public:
    // Connects to 127.0.0.1 and shakes hands; false while the program's server is not there yet.
    bool connectTo(quint16 port);
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Presses and releases Return, which answers a box with its default button.
    bool pressReturn();

private:
    bool readExactly(qint64 size, QByteArray& bytes);

    QTcpSocket m_socket;
};
