#pragma once

#include <QtGlobal>

#include <vector>

// Loopback ports on which nothing listens right now: bound together so that they differ, then released.
// A server started on one may still lose it to another process; callers that start servers retry.
std::vector<quint16> freeLoopbackPorts(int count);
// One such port; 0 when none could be had.
quint16 freeLoopbackPort();
