/*
 * Finds loopback TCP ports that are free at the moment. Each socket binds port 0 so the kernel
 * picks a port, and all sockets stay bound until the loop ends so that no two picks coincide; then
 * they are all closed.
 */
#include "support/LoopbackPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::vector<quint16> freeLoopbackPorts(int count)
{
    std::vector<int> sockets;
    std::vector<quint16> ports;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // getsockname reads back the kernel's choice. Any failure ends the loop early, so fewer
        // than count ports may come back, and none for a count of 0 or less.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (fd >= 0)
                ::close(fd);
            break;
        }
        sockets.push_back(fd);
        ports.push_back(ntohs(address.sin_port));
    }
    for (int fd : sockets)
        ::close(fd);
    return ports;
}

quint16 freeLoopbackPort()
{
    const std::vector<quint16> ports = freeLoopbackPorts(1);
    return ports.empty() ? 0 : ports.front();
}
