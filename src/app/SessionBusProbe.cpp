#include "app/SessionBusProbe.h"

#include "base/UniqueFd.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An address the D-Bus library cannot open, so that it fails without connecting anywhere.
constexpr char kNoBus[] = "disabled:";

struct SocketAddress
{
    sockaddr_un address {};
    socklen_t length = 0;
};

// A value of a D-Bus address with its "%XX" escapes decoded; none for a broken escape.
std::optional<QByteArray> unescaped(const QByteArray& value)
{
    QByteArray decoded;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            decoded += value[i];
            continue;
        }
        const QByteArray hex = value.mid(i + 1, 2);
        if (hex.size() != 2 || !std::isxdigit(uchar(hex[0])) || !std::isxdigit(uchar(hex[1])))
            return std::nullopt;
        decoded += QByteArray::fromHex(hex);
        i += 2;
    }
    return decoded;
}

std::optional<SocketAddress> socketAt(const QByteArray& path, bool abstract)
{
    SocketAddress socket;
    socket.address.sun_family = AF_UNIX;
    const qsizetype offset = abstract ? 1 : 0;
    if (path.isEmpty() || path.contains('\0') || offset + path.size() >= qsizetype(sizeof socket.address.sun_path))
        return std::nullopt;
    std::memcpy(socket.address.sun_path + offset, path.constData(), size_t(path.size()));
    socket.length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return socket;
}

QByteArray runtimeBus()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QByteArray() : runtime + "/bus";
}

// The socket of one entry "unix:path=...", "unix:abstract=..." or "unix:runtime=yes"; none for any other
// transport or key.
std::optional<SocketAddress> localSocket(const QByteArray& entry)
{
    if (!entry.startsWith("unix:"))
        return std::nullopt;
    std::optional<QByteArray> path;
    bool abstract = false;
    for (const QByteArray& pair : entry.mid(5).split(',')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = pair.left(equals);
        const std::optional<QByteArray> value = unescaped(pair.mid(equals + 1));
        if (equals <= 0 || !value)
            return std::nullopt;
        if (key == "path" || key == "abstract") {
            path = value;
            abstract = key == "abstract";
        } else if (key == "runtime" && *value == "yes") {
            path = runtimeBus();
        } else if (key != "guid") {
            return std::nullopt;
        }
    }
    return path ? socketAt(*path, abstract) : std::nullopt;
}

bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    pollfd watched{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&watched, 1, int(deadline.remainingTime()));
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}

// What one socket does with the greeting of a client: "\0AUTH EXTERNAL <uid in hex>\r\n", answered by a line.
SessionBusProbe::State probeSocket(const SocketAddress& target, const QDeadlineTimer& deadline)
{
    using State = SessionBusProbe::State;
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid())
        return State::Absent;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&target.address), target.length) != 0) {
        // A full backlog is a bus that takes no one: the library's own connect would wait on it.
        if (errno == EAGAIN || errno == EINPROGRESS)
            return State::Silent;
        return State::Absent;
    }
    const QByteArray greeting = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    if (!waitFor(fd.get(), POLLOUT, deadline)
        || ::send(fd.get(), greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL) != greeting.size())
        return State::Silent;
    QByteArray reply;
    while (!reply.contains("\r\n")) {
        if (!waitFor(fd.get(), POLLIN, deadline))
            return State::Silent;
        char buffer[256];
        const ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (got == 0)
            return State::Absent;  // it hung up: the library fails at once as well
        if (got < 0 && errno != EINTR && errno != EAGAIN)
            return State::Absent;
        if (got > 0)
            reply.append(buffer, got);
    }
    return State::Answers;
}

}  // namespace

SessionBusProbe SessionBusProbe::run(std::chrono::milliseconds deadline)
{
    const QDeadlineTimer timer(deadline);
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        // The library's default where the variable is not set.
        const QByteArray path = runtimeBus();
        const std::optional<SocketAddress> target = socketAt(path, false);
        return {target ? probeSocket(*target, timer) : State::Absent, QString::fromLocal8Bit(path)};
    }
    const QString shown = QString::fromLocal8Bit(address);
    for (const QByteArray& entry : address.split(';')) {
        if (entry.isEmpty())
            continue;
        const std::optional<SocketAddress> target = localSocket(entry);
        if (!target)
            return {State::Unusable, shown};
        const State state = probeSocket(*target, timer);
        if (state != State::Absent)
            return {state, shown};
    }
    return {State::Absent, shown};
}

void SessionBusProbe::applyToProcess() const
{
    if (m_state != State::Answers)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
}
