/*
 * Lets a second start ask the running window instance to show itself. The instance listens on a
 * per-user local socket, and sendShow connects, writes "show" and disconnects. Any connection
 * whose data starts with "show" emits showRequested.
 */
#include "app/ShowWindowChannel.h"

#include "app/AppPaths.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

QString ShowWindowChannel::serverName()
{
    return AppPaths::runtimeDir() + QStringLiteral("WM_DRAVIK_TAVROLIN_SHOWUI%1").arg(::getuid());
}

bool ShowWindowChannel::sendShow(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("show\n");
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

ShowWindowChannel::ShowWindowChannel(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    // UserAccessOption limits the socket to its owner.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ShowWindowChannel::readRequest);
}

bool ShowWindowChannel::listen()
{
    // Only a socket that nobody answers on is a crashed instance's leftover: a live instance keeps its
    // channel, whatever lock this start holds.
    QLocalSocket probe;
    probe.connectToServer(serverName());
    if (probe.waitForConnected(kProbeMs)) {
        probe.abort();
        return false;
    }
    // ConnectionRefusedError means the socket file exists but nobody listens on it. The file is
    // removed because listen cannot take a name that is still in use.
    if (probe.error() == QLocalSocket::ConnectionRefusedError)
        QLocalServer::removeServer(serverName());
    return m_server->listen(serverName());
}

void ShowWindowChannel::readRequest()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Each accepted socket deletes itself once it disconnects. The loop takes every pending
        // connection, since one signal may stand for several.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().startsWith("show"))
                emit showRequested();
        });
    }
}
