/*
 * Runs a callback on one connection row while the database lock is held. EditConnectionRow puts
 * Edit, the change and Update inside ReadConnectionRow's callback, so the whole read-modify-write
 * happens under one lock.
 */
#include "store/ConnectionRow.h"

#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"

Status ReadConnectionRow(ConfigDatabase& db, int id, const std::function<void(CTAVROLIN_CONNECTS&)>& work)
{
    auto guard = db.lock();
    if (!db.open())
        return Status::failure(db.lastOpenError());
    CTAVROLIN_CONNECTS rs(db);
    rs.m_filter = RecordFilter::byId(id);
    if (const Status opened = rs.Open(); !opened)
        return opened;
    // A missing row skips work and still succeeds.
    if (!rs.IsEOF())
        work(rs);
    rs.Close();
    return Status::success();
}

Status EditConnectionRow(ConfigDatabase& db, int id, const std::function<void(CTAVROLIN_CONNECTS&)>& change)
{
    Status edited = Status::success();
    const Status read = ReadConnectionRow(db, id, [&](CTAVROLIN_CONNECTS& rs) {
        edited = rs.Edit();
        if (!edited)
            return;
        change(rs);
        edited = rs.Update();
        if (!edited)
            rs.CancelUpdate();
    });
    // A failed open or query wins over the edit's status; otherwise the edit's, which stays
    // success when the row was missing.
    return read ? edited : read;
}
