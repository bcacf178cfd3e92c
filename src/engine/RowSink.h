#pragma once

#include "base/Result.h"
#include "engine/RecordInserter.h"

#include <QString>

#include <functional>
#include <vector>

// Where a commit group's rows go: the open transaction of a target.
class RowSink
{
public:
    virtual ~RowSink() = default;

    // Writes the rows into the open transaction. A failure of kind Refused leaves the link usable once
    // discardRows() ended the transaction; after any other kind the link is gone, with what it held.
    virtual Status writeRows(const std::vector<const RowParameters*>& rows) = 0;
    // A Refused commit is the target's answer to the rows; any other failure leaves their fate unknown.
    // A marked commit that was not confirmed fails with kind Failed (or TimedOut): its rows must not be
    // written again before the target answered for the mark.
    virtual Status commitRows() = 0;
    // Rolls back what was written since the last commit; a failure means the link is gone.
    virtual Status discardRows() = 0;
    // Readies the open transaction for its commit (an XA transaction is prepared) and gives the mark by
    // which the target can tell later whether it committed (see TransactionMarks); empty where it cannot.
    // A mark that must be recorded before the transaction may outlive its session (an XA transaction's
    // xid) goes to recordFirst first; when that fails, the transaction commits unmarked. A failure leaves
    // the link as writeRows() would, or, for a prepare whose outcome is unknown, as an unconfirmed commit.
    using RecordFirst = std::function<Status(const QString& mark)>;
    virtual Result<QString> prepareCommit(const RecordFirst& /*recordFirst*/) { return QString(); }
};
