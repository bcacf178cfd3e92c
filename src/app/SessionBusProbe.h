#pragma once

#include <QString>

#include <chrono>
#include <utility>

// The session bus as the window finds it before the toolkit starts. The toolkit asks the bus on the GUI
// thread (the tray icon does as the window starts) and a bus that accepts a connection but never answers
// keeps it waiting for ever; so the process uses the bus only once it has answered the greeting every client
// sends first, within a deadline.
class SessionBusProbe
{
public:
    enum class State {
        Answers,   // a local socket that answered
        Absent,    // no bus: no address, or nothing listens where it points
        Silent,    // connected, but no answer before the deadline (or a backlog that never takes us)
        Unusable,  // an address that is no local socket: not probed, not used
    };

    // Probes DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus, the addresses in their order as the
    // D-Bus library tries them; deadline bounds the whole probe.
    static SessionBusProbe run(std::chrono::milliseconds deadline);

    State state() const { return m_state; }
    // The address probed, as the environment gave it.
    const QString& address() const { return m_address; }

    // Unless the bus answered, points the process's D-Bus library at no bus, so that every call of the
    // toolkit (and of the browser engine's processes) fails at once instead of waiting. Call it before any
    // thread that reads the environment starts.
    void applyToProcess() const;

private:
    SessionBusProbe(State state, QString address) : m_state(state), m_address(std::move(address)) {}

    State m_state;
    QString m_address;
};
