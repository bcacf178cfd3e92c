#pragma once

#include <vector>

class AppSettings;

// The ids of the enabled connections in name order; every other connection is logged and left out.
std::vector<unsigned> QueueEnabledConnections(AppSettings& settings);

// Processes one queued connection of a run.
void ProcessQueuedConnection(int connectionId, AppSettings& settings);
