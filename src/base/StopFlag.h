#pragma once

#include <atomic>

// A request to stop that one thread raises and a worker reads between the slices of its waits.
class StopFlag
{
public:
    // How long a wait on a peer runs before it looks at the flag again.
    static constexpr int kSliceMs = 250;

    void request() { m_requested.store(true); }
    bool requested() const { return m_requested.load(); }

    // Whether stop, which may be absent, was requested.
    static bool raised(const StopFlag* stop) { return stop && stop->requested(); }

private:
    std::atomic<bool> m_requested{false};
};
