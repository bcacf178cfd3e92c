#pragma once

#include "base/Result.h"

// Moves the calling process into a network namespace of its own that holds only loopback, brought up, so
// that nothing it or its children start can reach another machine. Needs CAP_SYS_ADMIN, and must run
// before the process starts a thread: a namespace change applies to the calling thread only.
Status EnterPrivateNetwork();
