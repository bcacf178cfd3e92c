#pragma once

#include "base/Result.h"

#include <QString>

#include <set>
#include <vector>

class ImapSession;
class RunContext;

// A message of a batch whose move an earlier run left pending: that run may have copied it into the
// move folder before it was cut off.
struct PendingMove
{
    quint32 uid = 0;
    QString messageId;  // as its header gives it; empty when it has none
};

// The UIDs of a batch still to copy (or move) into folder: all but the pending moves whose copies the
// folder holds already. A copy keeps the message's Message-ID, size and internal date:
// where the folder holds k messages with all three of a key that m pending moves share, min(k, m) of
// them are not copied again. A message without a Message-ID, and every one when the folder cannot be
// looked into, is copied again: an extra copy, never a loss. The look-up examines the folder and selects
// the source folder again; fails (logged, the connection failed) when the source folder is no longer
// as the run found it, and then the run must end without touching it.
Result<std::set<quint32>> UidsStillToCopy(RunContext& run, ImapSession& session, const QString& folder,
                                          std::set<quint32> uids, const std::vector<PendingMove>& pending);
