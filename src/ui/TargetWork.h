#pragma once

#include "engine/TargetSettings.h"

#include <optional>

class QWidget;

// The window's one way to a target: the work runs off the GUI thread with the window's deadline
// (WindowTargetOptions) while the caller waits with the event loop running, and a worker dialog over
// parent shows after a moment, with Cancel. The work's status; none when the user cancelled.
std::optional<Status> RunTargetWork(QWidget* parent, const QString& step, const TargetWork& work);
