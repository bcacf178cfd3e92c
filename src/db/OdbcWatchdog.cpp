/*
 * Runs one thread per watchdog that sleeps until the deadline of the armed database call and, once
 * it passes, shuts down the connection's sockets or cancels the statement. arm() and disarm()
 * bracket each call from the caller's thread, and all state is shared under m_mutex. m_sleepsUntil
 * lets arm() skip notifying a thread that already wakes early enough. setSockets() supplies the
 * sockets to shut, or a snapshot taken before the open so that expire() can pick out every socket
 * opened since.
 */
#include "db/OdbcWatchdog.h"

#include <sql.h>

#include <algorithm>
#include <filesystem>

#include <sys/socket.h>
#include <sys/stat.h>

OdbcWatchdog::OdbcWatchdog() : m_thread([this] { watch(); })
{
}

OdbcWatchdog::~OdbcWatchdog()
{
    {
        // m_quit is set under the lock before the notify, so the thread cannot miss it between its
        // check and its wait.
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

std::vector<OdbcWatchdog::Socket> OdbcWatchdog::openSockets()
{
    std::vector<Socket> sockets;
    std::error_code error;
    // Each entry is named by a descriptor number; a name that is not a number is skipped, and a
    // directory that cannot be read gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        // The inode is kept with the descriptor so that expire() can tell whether the number still
        // names the same socket.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode))
            sockets.push_back({fd, static_cast<unsigned long>(info.st_ino)});
    }
    return sockets;
}

void OdbcWatchdog::setSockets(std::vector<Socket> sockets, std::vector<Socket> before)
{
    std::lock_guard lock(m_mutex);
    m_sockets = std::move(sockets);
    m_before = std::move(before);
}

void OdbcWatchdog::arm(std::chrono::milliseconds deadline, void* statement)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_deadline = std::chrono::steady_clock::now() + deadline;
        m_statement = statement;
        m_armed = true;
        m_expired = false;
        // A thread that sleeps until an earlier time looks again then; waking it for every call would cost
        // a switch to it and back for every statement.
        wake = m_sleepsUntil > m_deadline;
    }
    if (wake)
        m_wake.notify_one();
}

bool OdbcWatchdog::disarm()
{
    std::lock_guard lock(m_mutex);
    m_armed = false;
    m_statement = nullptr;
    return m_expired;
}

bool OdbcWatchdog::expired()
{
    std::lock_guard lock(m_mutex);
    return m_expired;
}

void OdbcWatchdog::watch()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        const bool watching = m_armed && !m_expired;
        // A deadline that has already passed expires without sleeping; m_expired then keeps the
        // same call from expiring twice.
        if (watching && Clock::now() >= m_deadline) {
            m_expired = true;
            expire();  // under the lock: the call's handles stay valid until disarm()
            continue;
        }
        // An armed call sleeps until its deadline, otherwise the thread waits for arm() or the
        // destructor; a wakeup before the deadline just runs the loop again.
        m_sleepsUntil = watching ? m_deadline : Clock::time_point::max();
        if (watching)
            m_wake.wait_until(lock, m_sleepsUntil);
        else
            m_wake.wait(lock);
        m_sleepsUntil = Clock::time_point::min();  // awake: it reads the state before it sleeps again
    }
}

void OdbcWatchdog::expire()
{
    std::vector<Socket> sockets = m_sockets;
    // Known sockets win; only while none are known does it take the sockets opened since the
    // snapshot, e.g. before {3,5} and now {3,5,7} gives 7.
    if (sockets.empty() && !m_before.empty()) {
        for (const Socket& socket : openSockets())
            if (std::find(m_before.begin(), m_before.end(), socket) == m_before.end())
                sockets.push_back(socket);
    }
    bool shut = false;
    for (const Socket& socket : sockets) {
        struct stat info {};
        // A descriptor is shut only while it is still a socket with the recorded inode, so a
        // number reused for another file is left alone.
        if (::fstat(socket.fd, &info) == 0 && S_ISSOCK(info.st_mode)
            && static_cast<unsigned long>(info.st_ino) == socket.inode)
            shut = ::shutdown(socket.fd, SHUT_RDWR) == 0 || shut;
    }
    // SQLCancel runs only when no socket could be shut and a statement handle was armed.
    if (!shut && m_statement)
        SQLCancel(m_statement);
}
