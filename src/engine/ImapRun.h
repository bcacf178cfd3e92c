#pragma once

class RunContext;
class CTAVROLIN_ACCOUNTS;
class CTAVROLIN_CONNECTS;
class OdbcConnection;
struct TargetSettings;

// Walks an IMAP folder in batches and imports each new message the filter takes; then keeps, marks
// deleted or moves it as OLDMSG says, and expunges at the end when it marked anything.
// targetDatabase: the target as the table test left it open (or closed: the import opens it).
void RunImapConnection(RunContext& run, const CTAVROLIN_CONNECTS& connection, const CTAVROLIN_ACCOUNTS& account,
                       const TargetSettings& target, OdbcConnection targetDatabase);
