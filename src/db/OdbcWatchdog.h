#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Ends a database call that outlasts its deadline. A stopped server's kernel still answers TCP keepalives,
// and the driver's cancel request waits for that same server, so past the deadline the connection's own
// sockets are shut down, which the blocked call sees as a lost connection. A connection without a socket
// of its own (a file database) gets SQLCancel instead. One thread per watchdog, joined when it goes.
class OdbcWatchdog
{
public:
    // A socket that belongs to the connection: its descriptor and inode, so that a descriptor closed and
    // reused by someone else is never touched.
    struct Socket
    {
        int fd = -1;
        unsigned long inode = 0;
        bool operator==(const Socket&) const = default;
    };

    OdbcWatchdog();
    ~OdbcWatchdog();
    OdbcWatchdog(const OdbcWatchdog&) = delete;
    OdbcWatchdog& operator=(const OdbcWatchdog&) = delete;

    // The sockets the process holds now.
    static std::vector<Socket> openSockets();

    // The connection's sockets; while none are known (during the open), those opened since `before`.
    void setSockets(std::vector<Socket> sockets, std::vector<Socket> before = {});

    // Watches one call on the statement handle (null: none) until disarm(); disarm() says whether the
    // deadline passed.
    void arm(std::chrono::milliseconds deadline, void* statement);
    bool disarm();
    // Whether the last watched call outlasted its deadline.
    bool expired();

private:
    void watch();
    void expire();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_armed = false;
    bool m_expired = false;
    std::chrono::steady_clock::time_point m_deadline;
    // When the thread wakes by itself: max while it waits for a call, min while it is awake.
    std::chrono::steady_clock::time_point m_sleepsUntil = std::chrono::steady_clock::time_point::min();
    void* m_statement = nullptr;
    std::vector<Socket> m_sockets;
    std::vector<Socket> m_before;
    std::thread m_thread;  // last: starts when everything it reads exists
};
