#pragma once

#include <QString>

// An import as a scheduler starts it beside the window: `tavrolin /silent` with the test's environment but
// a runtime folder of its own, so that it meets none of the window's locks there. Empty when it exited 0,
// else its exit and output.
QString RunScheduledImport(const QString& runtimeFolder);
