#pragma once

class OdbcConnection;
class RunContext;
struct TargetSettings;

// Checks one queued connection step by step, tests its target and hands it to the mailbox run of its
// account's server type. Every outcome has its log line; nothing here stops the run.
void ProcessConnection(RunContext& run, int connectionId);

// True when the target database opens and the target table can be described (no row is read). database:
// the run's connection to the target, opened here when it is closed.
bool TestTargetTable(const RunContext& run, const TargetSettings& target, OdbcConnection& database);
