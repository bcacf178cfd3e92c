#pragma once

#include <QByteArray>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

// A scripted mail server on 127.0.0.1 for the cases a real server does not show on request: a
// connection dropped in the middle of a message, a malformed reply, a missing command, a server that
// never answers. It accepts connections one after another on a thread and runs the script for each.
class FakeMailServer
{
public:
    class Connection
    {
    public:
        explicit Connection(int fd, const std::atomic<bool>& stopping) : m_fd(fd), m_stopping(stopping) {}
        // One line without its line end; nothing when the client closed, the time ran out or the server stops.
        std::optional<QByteArray> readLine(int timeoutMs = 5000);
        // Whether every byte went out (false once the client is gone).
        bool send(const QByteArray& bytes);
        // Sends the bytes a piece at a time, one piece every pauseMs from the first, so the rate holds
        // however long each send takes; false when the client is gone or the server stops.
        bool sendPaced(const QByteArray& bytes, qsizetype piece, int pauseMs);
        // Whether a whole line has arrived that readLine() has not given yet, without waiting.
        bool lineWaiting();
        // Waits until the client closes the connection (or the time runs out), reading nothing.
        void waitForClose(int timeoutMs = 10000);
        void close();
        // The connected socket, for scripts that hand it to a TLS socket of their own (as a duplicate).
        int descriptor() const { return m_fd; }

    private:
        int m_fd;
        const std::atomic<bool>& m_stopping;
        QByteArray m_buffer;
    };
    using Script = std::function<void(Connection&)>;

    explicit FakeMailServer(Script script);
    ~FakeMailServer();
    FakeMailServer(const FakeMailServer&) = delete;
    FakeMailServer& operator=(const FakeMailServer&) = delete;

    quint16 port() const { return m_port; }
    int connectionCount() const { return m_connections; }

private:
    void serve();

    Script m_script;
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};
