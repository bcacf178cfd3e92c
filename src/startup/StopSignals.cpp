/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call of the handler on a watcher thread. The signal
 * handler records the first signal and writes its number as one byte into a pipe; watch() reads
 * bytes and calls the handler for each. A 0 byte, written by the destructor, ends the watcher. Any
 * signal after the first restores the default action and raises it again.
 */
#include "startup/StopSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> g_received{0};
std::atomic<int> g_wakeFd{-1};

// Only async-signal-safe calls here.
void onStopSignal(int signal)
{
    int none = 0;
    // Only the exchange from 0 succeeds, so g_received keeps the first signal and every later one
    // takes the default path.
    if (!g_received.compare_exchange_strong(none, signal)) {
        // The second request: the default action, once this handler returns.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    // write() may change errno, and the code this signal interrupted may still read it.
    const int saved = errno;
    // Signal numbers are positive and these fit in one byte, so 0 stays free as the watcher's stop
    // byte.
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (const int fd = g_wakeFd.load(); fd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    errno = saved;
}

void setAction(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals)
        ::sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals(Handler handler) : m_handler(std::move(handler))
{
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        return;  // the default actions stay: a signal ends the process at once, as without this object
    g_wakeFd = m_wake[1];
    m_watcher = std::thread([this] { watch(); });
    // Installed only after the write end and the watcher exist, so the first signal always has
    // somewhere to write.
    setAction(&onStopSignal);
}

StopSignals::~StopSignals()
{
    setAction(SIG_DFL);
    if (!m_watcher.joinable())
        return;
    g_wakeFd = -1;
    const unsigned char stop = 0;
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
    m_watcher.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void StopSignals::watch()
{
    unsigned char byte = 0;
    for (;;) {
        const ssize_t got = ::read(m_wake[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // A 0 byte from the destructor, end of file or a read error ends the watcher.
        if (got != 1 || byte == 0)
            return;
        if (m_handler)
            m_handler(byte);
    }
}

int StopSignals::received()
{
    return g_received.load();
}

void StopSignals::endByReceivedSignal()
{
    const int signal = received();
    if (signal == 0)
        return;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

const char* StopSignals::name(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}
