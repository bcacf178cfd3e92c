#pragma once

#include "base/Result.h"

// The main window lives in a module of its own, loaded only when the window opens: an import started by a
// scheduler then loads no widget or browser library. The module's one entry, defined in the module:
extern "C" int tavrolinRunWindow(int* argc, char** argv, bool autoMode);
// The build the module belongs to; the program runs only a module of its own build.
extern "C" const char tavrolinWindowBuild[];

using WindowEntry = decltype(&tavrolinRunWindow);

// Loads the window module from beside the program, or from the program's library folder when installed,
// and finds its entry. The module stays loaded for the life of the process.
Result<WindowEntry> LoadWindowModule();
