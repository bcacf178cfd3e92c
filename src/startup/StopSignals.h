#pragma once

#include <functional>
#include <thread>

// SIGTERM, SIGINT and SIGHUP as stop requests, as a service manager or a terminal sends them. The first
// one calls the handler, on a thread of its own (so it may log and take locks); a second one ends the
// process at once by its default action. Once the work has stopped cleanly, endByReceivedSignal() ends
// the process by the first signal, so that callers see it ended as they asked.
class StopSignals
{
public:
    using Handler = std::function<void(int signal)>;

    // Installs the signal handlers; one object at a time.
    explicit StopSignals(Handler handler);
    // The default actions come back.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first stop signal received; 0 while none.
    static int received();
    // Ends the process by the signal received, with its default action; returns when none was received.
    static void endByReceivedSignal();
    // "SIGTERM" and so on.
    static const char* name(int signal);

private:
    void watch();

    Handler m_handler;
    int m_wake[2] = {-1, -1};
    std::thread m_watcher;
};
