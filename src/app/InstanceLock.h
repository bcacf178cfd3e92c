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
    // Takes the lock file kDataFolderLock inside a data folder, which every import of that data holds
    // whatever its runtime folder. Not held: *error is empty when another process holds it, else why
    // the file could not be made (the folder cannot be used).
    static InstanceLock acquireInFolder(const QString& folder, QString* error);
    static constexpr const char* kDataFolderLock = "tavrolin.lock";

    bool held() const { return m_fd >= 0; }
    void release();

private:
    explicit InstanceLock(int fd) : m_fd(fd) {}
    static InstanceLock acquirePath(const QString& path, QString* error);
    int m_fd = -1;
};
