#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// A TCP relay on loopback in front of a server. Once it has passed on client bytes that the trigger picks,
// it calls onTrigger (which freezes the server) and passes nothing back to that client any more, as a
// server frozen right after it received those bytes: whether the server acted on them before it froze,
// the client never hears. Fires once; other connections are relayed as they are.
class FreezingRelay
{
public:
    using Trigger = std::function<bool(const QByteArray& clientBytes)>;
    FreezingRelay(quint16 serverPort, Trigger trigger, std::function<void()> onTrigger);
    ~FreezingRelay();
    FreezingRelay(const FreezingRelay&) = delete;
    FreezingRelay& operator=(const FreezingRelay&) = delete;

    bool start();
    quint16 port() const { return m_port; }
    bool fired() const { return m_fired; }
    // The next trigger fires again.
    void rearm() { m_armed = true; }
    // Before start(): the bytes the trigger picks are not passed on, and after onTrigger the client's
    // connection is closed, as by a server that died when they arrived.
    void dropAtTrigger() { m_drop = true; }

private:
    struct Pair
    {
        UniqueFd client;
        UniqueFd server;
        bool held = false;  // the trigger passed: nothing goes back to the client
    };

    void serve();
    void accept();
    // False when the pair is done with.
    bool pass(Pair& pair, bool fromClient);

    quint16 m_serverPort;
    Trigger m_trigger;
    std::function<void()> m_onTrigger;
    UniqueFd m_listener;
    UniqueFd m_wakeRead;
    UniqueFd m_wakeWrite;
    quint16 m_port = 0;
    std::vector<Pair> m_pairs;
    std::atomic<bool> m_armed = true;
    std::atomic<bool> m_fired = false;
    bool m_drop = false;
    std::thread m_thread;  // last: it uses everything above
};
