#pragma once

class RunContext;
class CTAVROLIN_ACCOUNTS;
class CTAVROLIN_CONNECTS;
class OdbcConnection;
struct TargetSettings;

// Walks a POP3 mailbox in batches and imports each new message the filter takes; with OLDMSG 1 the
// messages imported by this call are deleted when the session ends.
// targetDatabase: the target as the table test left it open (or closed: the import opens it).
void RunPop3Connection(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                       const TargetSettings& target, OdbcConnection targetDatabase);
