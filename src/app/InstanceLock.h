#pragma once

#include <QString>

// A per-user named marker of a running instance: a lock file held with flock() in the runtime folder.
// The lock goes with the process, also when it crashes.
class InstanceLock
{
public:
    static constexpr const char* kApplication = "DRAVIK_TAVROLIN_APPLICATION";
    static constexpr const char* kCommandLine = "DRAVIK_TAVROLIN_COMMANDLINE";

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of that name. An empty (not held) lock when another process holds it or the file
    // cannot be made: both mean "exists" to the caller.
    static InstanceLock acquire(const QString& name);

    bool held() const { return m_fd >= 0; }
    void release();

private:
    explicit InstanceLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};
