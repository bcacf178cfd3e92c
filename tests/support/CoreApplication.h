#pragma once

// Creates the process's QCoreApplication once when none exists, so that Qt's network classes (host
// look-up, sockets) find the application object they expect in tests that run without one.
void ensureCoreApplication();
