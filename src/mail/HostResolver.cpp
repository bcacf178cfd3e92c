/*
 * Resolves host names to address text. Both lookup and lookupBlocking turn the host into an ASCII
 * name with resolverName and pass it to resolve; lookup runs resolve on a detached thread that
 * writes into a shared PendingLookup, and waits for it only until the time-out or the stop flag.
 */
#include "mail/HostResolver.h"

#include "base/StopFlag.h"

#include <QUrl>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

struct AddrInfoDeleter
{
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

// Plain C++ only: a worker that outlives its caller must not depend on Qt's state.
std::string resolve(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Any failure, and an empty result list, gives the empty text.
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::string();
    std::unique_ptr<addrinfo, AddrInfoDeleter> list(found);
    const addrinfo* chosen = nullptr;
    // Takes the first IPv4 entry; the first IPv6 entry is kept only as long as no IPv4 entry has
    // been found.
    for (const addrinfo* p = list.get(); p; p = p->ai_next) {
        if (p->ai_family == AF_INET) {
            chosen = p;
            break;
        }
        if (!chosen && p->ai_family == AF_INET6)
            chosen = p;
    }
    if (!chosen)
        return std::string();
    char text[INET6_ADDRSTRLEN] = {};
    const void* address = nullptr;
    if (chosen->ai_family == AF_INET)
        address = &reinterpret_cast<const sockaddr_in*>(chosen->ai_addr)->sin_addr;
    else
        address = &reinterpret_cast<const sockaddr_in6*>(chosen->ai_addr)->sin6_addr;
    if (!inet_ntop(chosen->ai_family, address, text, sizeof text))
        return std::string();
    return std::string(text);
}

std::string resolverName(const QString& host)
{
    const QString trimmed = host.trimmed();
    QByteArray ace = QUrl::toAce(trimmed);
    // When toAce gives nothing, the trimmed name is passed on as UTF-8 bytes.
    if (ace.isEmpty())
        ace = trimmed.toUtf8();
    // An embedded NUL would end the C string early, so a shorter name would be looked up instead.
    if (ace.contains('\0'))
        return std::string();
    return ace.toStdString();
}

struct PendingLookup
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::string answer;
};

} // namespace

QString HostResolver::lookupBlocking(const QString& host)
{
    const std::string name = resolverName(host);
    return name.empty() ? QString() : QString::fromStdString(resolve(name));
}

QString HostResolver::lookup(const QString& host, int timeoutMs, const StopFlag* stop)
{
    const std::string name = resolverName(host);
    if (name.empty())
        return QString();
    // Shared with the worker, so the state outlives this call when the look-up is abandoned.
    auto pending = std::make_shared<PendingLookup>();
    try {
        std::thread([pending, name] {
            std::string answer = resolve(name);
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->answer = std::move(answer);
            pending->done = true;
            pending->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return QString();
    }
    // A negative time-out counts as zero.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, timeoutMs));
    std::unique_lock<std::mutex> lock(pending->mutex);
    while (!pending->done && !StopFlag::raised(stop) && std::chrono::steady_clock::now() < end) {
        // Nothing notifies the condition variable when stop is raised, so the wait wakes every
        // kSliceMs to check it.
        const auto slice = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopFlag::kSliceMs);
        pending->finished.wait_until(lock, std::min(slice, end), [&] { return pending->done; });
    }
    return pending->done ? QString::fromStdString(pending->answer) : QString();
}
