#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TestHttpServer::TestHttpServer()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0, so bind picks a free port, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        // On any failure m_listener stays -1 and no thread starts, which listening() reports.
        return;
    }
    m_listener = fd;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer()
{
    // serve checks the flag after each poll, so the join waits for at most one 50 ms poll plus the
    // client being handled.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // Connections held silent are closed only here, after the thread has ended.
    for (int fd : m_heldOpen)
        ::close(fd);
    if (m_listener >= 0)
        ::close(m_listener);
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void TestHttpServer::setAnswer(const QByteArray& body, int status)
{
    std::lock_guard lock(m_mutex);
    m_body = body;
    m_status = status;
}

void TestHttpServer::setSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

QStringList TestHttpServer::paths() const
{
    std::lock_guard lock(m_mutex);
    return m_paths;
}

void TestHttpServer::serve()
{
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            answer(client);
    }
}

void TestHttpServer::answer(int client)
{
    QByteArray request;
    // Reading stops at the blank line that ends the headers, at 64 KiB, after two seconds without
    // data, or when the peer closes; a request body is never read.
    while (!request.contains("\r\n\r\n") && request.size() < 65536) {
        pollfd p{client, POLLIN, 0};
        char buffer[4096];
        const ssize_t n = ::poll(&p, 1, 2000) > 0 ? ::recv(client, buffer, sizeof buffer, 0) : -1;
        if (n <= 0)
            break;
        request.append(buffer, n);
    }
    // For "GET /feed?x=1 HTTP/1.1" the second word, /feed?x=1, is the path; a request line without
    // a blank records an empty path.
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    // The lock also covers the settings read below, so a concurrent setAnswer applies to this
    // reply either fully or not at all.
    std::lock_guard lock(m_mutex);
    m_paths << QString::fromLatin1(words.value(1));
    if (m_silent) {
        m_heldOpen.push_back(client);
        return;
    }
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(m_status) + " Canned\r\nContent-Type: text/plain\r\n"
        + "Content-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
    for (qsizetype sent = 0; sent < reply.size();) {
        // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE; a failed send
        // gives up the rest of the reply.
        const ssize_t n = ::send(client, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    ::close(client);
}
