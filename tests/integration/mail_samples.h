#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Test messages with lines that need dot-stuffing, numbered so that order can be checked.
inline QByteArray sampleMessage(int i)
{
    return "From: Sender <sender@example.org>\r\nTo: rcpt@example.org\r\nSubject: Message " + QByteArray::number(i)
           + "\r\nMessage-ID: <msg" + QByteArray::number(i) + "@example.org>\r\nDate: Mon, 7 Dec 2026 10:00:00 +0000\r\n\r\n"
           + "Body " + QByteArray::number(i) + "\r\n.a line with a leading dot\r\n..two dots\r\nlast line\r\n";
}

// A loopback port on which nothing listens.
inline quint16 closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}
