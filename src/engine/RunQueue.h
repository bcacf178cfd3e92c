#pragma once

#include <vector>

class RunContext;

// The ids of the enabled connections in name order; every other connection is logged and left out.
std::vector<unsigned> QueueEnabledConnections(RunContext& run);

// Processes one queued connection of a run.
void ProcessQueuedConnection(int connectionId, RunContext& run);
