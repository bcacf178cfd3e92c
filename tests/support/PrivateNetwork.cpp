/*
 * Gives the calling process a network namespace of its own with loopback up. It unshares the
 * namespace, then reads and sets the loopback interface's flags through ioctl calls on a datagram
 * socket used only for that. Each failing step returns its own text with errno's message.
 */
#include "support/PrivateNetwork.h"

#include "base/UniqueFd.h"

#include <cerrno>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

Status failure(const char* step)
{
    return Status::failure(QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno))));
}

}  // namespace

Status EnterPrivateNetwork()
{
    // A new network namespace holds loopback only, and it starts down.
    if (::unshare(CLONE_NEWNET) != 0)
        return failure("no network namespace of its own (unshare)");
    const UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return failure("no socket to bring loopback up");
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(socket.get(), SIOCGIFFLAGS, &request) != 0)
        return failure("loopback's flags cannot be read");
    // Only IFF_UP is added; the flags read above are kept.
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    if (::ioctl(socket.get(), SIOCSIFFLAGS, &request) != 0)
        return failure("loopback cannot be brought up");
    return Status::success();
}
