/*
 * Relays loopback TCP connections to a server port, passing bytes both ways on one poll thread.
 * While armed, client data that matches the trigger disarms the relay and freezes its connection:
 * the server's later replies are read and discarded instead of delivered, and onTrigger runs. With
 * m_drop set, the matching data is not forwarded and the connection is closed instead. A byte on
 * the wake pipe ends the thread.
 */
#include "FreezingRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Port 0 asks the kernel for a free port when binding.
sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Loops because send may write only part of the data.
bool sendAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

}  // namespace

FreezingRelay::FreezingRelay(quint16 serverPort, Trigger trigger, std::function<void()> onTrigger)
    : m_serverPort(serverPort), m_trigger(std::move(trigger)), m_onTrigger(std::move(onTrigger))
{
}

FreezingRelay::~FreezingRelay()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        (void)!::write(m_wakeWrite.get(), &stop, 1);
        m_thread.join();
    }
}

bool FreezingRelay::start()
{
    m_listener.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    int fds[2];
    if (!m_listener.valid() || ::bind(m_listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener.get(), 16) != 0
        || ::getsockname(m_listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    m_wakeRead.reset(fds[0]);
    m_wakeWrite.reset(fds[1]);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void FreezingRelay::serve()
{
    for (;;) {
        // The layout is: index 0 is the wake pipe, index 1 the listener, then a client and server
        // entry for each pair in m_pairs order. With two pairs, pair 1 sits at indexes 4 and 5.
        std::vector<pollfd> polled{{m_wakeRead.get(), POLLIN, 0}, {m_listener.get(), POLLIN, 0}};
        for (const Pair& pair : m_pairs) {
            polled.push_back({pair.client.get(), POLLIN, 0});
            polled.push_back({pair.server.get(), POLLIN, 0});
        }
        if (::poll(polled.data(), polled.size(), -1) < 0)
            return;
        if (polled[0].revents != 0)
            return;
        // The pairs polled, before a new one is accepted.
        for (size_t i = (polled.size() - 2) / 2; i-- > 0;) {
            const short fromClient = polled[2 + 2 * i].revents;
            const short fromServer = polled[3 + 2 * i].revents;
            if ((fromClient != 0 && !pass(m_pairs[i], true)) || (fromServer != 0 && !pass(m_pairs[i], false)))
                m_pairs.erase(m_pairs.begin() + std::ptrdiff_t(i));
        }
        // A new pair is added only after this round's indexes are used, so it is polled from the
        // next round on.
        if (polled[1].revents != 0)
            accept();
    }
}

void FreezingRelay::accept()
{
    Pair pair;
    pair.client.reset(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    pair.server.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = loopback(m_serverPort);
    // The connect to the server blocks the relay thread; if it or either socket fails, the client
    // is not kept.
    if (pair.client.valid() && pair.server.valid()
        && ::connect(pair.server.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        m_pairs.push_back(std::move(pair));
}

bool FreezingRelay::pass(Pair& pair, bool fromClient)
{
    char buffer[65536];
    // End of stream or an error on either side ends the whole pair.
    const ssize_t size = ::recv(fromClient ? pair.client.get() : pair.server.get(), buffer, sizeof buffer, 0);
    if (size <= 0)
        return false;
    if (!fromClient)
        return pair.held || sendAll(pair.client.get(), buffer, size);
    // The trigger sees only this one receive, so a pattern split across two receives does not
    // match.
    const bool triggered = m_armed && m_trigger(QByteArray::fromRawData(buffer, size));
    if (!(triggered && m_drop) && !sendAll(pair.server.get(), buffer, size))
        return false;
    if (triggered) {
        // Disarming means only the first match in any pair triggers.
        m_armed = false;
        pair.held = true;
        m_onTrigger();
        m_fired = true;
    }
    return !(triggered && m_drop);
}
