/*
 * Runs a scripted server on a loopback port the kernel picks, serving one connection at a time on
 * its own thread: for each accepted socket it counts the connection, wraps it in a Connection and
 * hands it to the script, then closes it. Connection buffers received bytes and cuts them into
 * lines; every wait polls in 50 ms slices against the shared stopping flag. The destructor raises
 * that flag, so a script blocked in readLine, sendPaced or waitForClose returns within one slice
 * and the thread can be joined.
 */
#include "support/FakeMailServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The longest a wait goes without checking the stopping flag, and so roughly how long the
// destructor waits for the thread.
constexpr int kSliceMs = 50;

// Waits for the descriptor to become readable in short slices, so that a stop is noticed.
bool waitReadable(int fd, int timeoutMs, const std::atomic<bool>& stopping)
{
    // The timeout is only checked between slices, so it may overrun by up to one slice.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!stopping) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, kSliceMs);
        if (ready > 0)
            return true;
        // An interrupted poll is retried; any other poll error ends the wait as a timeout would.
        if (ready < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    }
    return false;
}

} // namespace

std::optional<QByteArray> FakeMailServer::Connection::readLine(int timeoutMs)
{
    for (;;) {
        // Lines already buffered are returned before the socket is read again. For example, "A1
        // OK\r\nB" yields "A1 OK" and keeps "B" for the next call.
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        if (m_fd < 0 || !waitReadable(m_fd, timeoutMs, m_stopping))
            return std::nullopt;
        char chunk[4096];
        const ssize_t got = ::recv(m_fd, chunk, sizeof(chunk), 0);
        // Zero means the client closed its side; the partial line left in the buffer is never
        // returned.
        if (got <= 0)
            return std::nullopt;
        m_buffer.append(chunk, got);
    }
}

bool FakeMailServer::Connection::lineWaiting()
{
    char chunk[4096];
    // Drains everything the kernel holds without blocking, stopping at EAGAIN, at end of stream or
    // on an error.
    for (ssize_t got = 0; m_fd >= 0 && (got = ::recv(m_fd, chunk, sizeof(chunk), MSG_DONTWAIT)) > 0;)
        m_buffer.append(chunk, got);
    return m_buffer.contains('\n');
}

bool FakeMailServer::Connection::send(const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would kill the test process.
        const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return sent == bytes.size();
}

bool FakeMailServer::Connection::sendPaced(const QByteArray& bytes, qsizetype piece, int pauseMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (qsizetype sent = 0, count = 0; sent < bytes.size(); sent += piece, ++count) {
        // Each due time counts from the start, so a slow send does not push back the later pieces.
        // With pauseMs 100, piece k is due at start plus 100·k ms, and the first piece goes at
        // once.
        const auto due = start + std::chrono::milliseconds(qint64(pauseMs) * count);
        // Slept in slices, so that a stop is noticed.
        for (auto now = std::chrono::steady_clock::now(); now < due; now = std::chrono::steady_clock::now()) {
            if (m_stopping)
                return false;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(due - now, std::chrono::milliseconds(kSliceMs)));
        }
        if (!send(bytes.mid(sent, piece)))
            return false;
    }
    return true;
}

void FakeMailServer::Connection::waitForClose(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_fd >= 0 && std::chrono::steady_clock::now() < deadline) {
        // Whatever the client still sends is read and thrown away, so that only its close or an
        // error ends the wait.
        if (!waitReadable(m_fd, timeoutMs, m_stopping))
            return;
        char chunk[4096];
        if (::recv(m_fd, chunk, sizeof(chunk), 0) <= 0)
            return;
    }
}

void FakeMailServer::Connection::close()
{
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_fd = -1;
    }
}

FakeMailServer::FakeMailServer(Script script) : m_script(std::move(script))
{
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back. If any
    // step fails, m_port stays 0.
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(m_listenFd, 8) == 0
        && ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    // Started last, after the listener and port are ready.
    m_thread = std::thread([this] { serve(); });
}

FakeMailServer::~FakeMailServer()
{
    // serve's wait notices this within one slice, but the thread cannot be joined until a running
    // script returns.
    m_stopping = true;
    m_thread.join();
    ::close(m_listenFd);
}

void FakeMailServer::serve()
{
    while (!m_stopping) {
        if (!waitReadable(m_listenFd, 1000 * 60 * 60, m_stopping))
            continue;
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Counted before the script runs, so a test can see the connection while it is still being
        // served.
        ++m_connections;
        Connection connection(fd, m_stopping);
        m_script(connection);
        connection.close();
    }
}
