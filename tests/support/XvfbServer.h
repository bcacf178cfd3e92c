#pragma once

#include "base/Result.h"

#include <QByteArray>

#include <sys/types.h>

// A private X server (Xvfb) for window tests on a real display: it picks a free display number itself
// and is stopped by its process id. Plain POSIX, so that it can start before the application object.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    Status start();
    void stop();
    // ":N", the value for DISPLAY.
    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};
