/*
 * Lists, adds, copies and deletes TAVROLIN_CONNECTS rows and flips their ENABLED and INT0 flags.
 * Each function takes the database lock before opening the database, then works through a
 * CTAVROLIN_CONNECTS record set; the flag setters reuse EditConnectionRow. Failures come back in
 * different shapes: ReadConnections and AddConnection give the driver's text, CopyConnection gives
 * -1 and DeleteConnection false.
 */
#include "store/ConnectionRecords.h"

#include "base/LanguageTexts.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/ConfigSchema.h"
#include "store/ConnectionRow.h"
#include "store/StoredText.h"

Result<std::vector<ConnectionEntry>> ReadConnections(ConfigDatabase& db)
{
    auto guard = db.lock();
    // A database that does not open gives an empty list, not a failure; AddConnection instead
    // reports lastOpenError.
    if (!db.open())
        return std::vector<ConnectionEntry>();
    CTAVROLIN_CONNECTS rs(db);
    rs.m_bLight = true;
    rs.m_sort = RecordSort(QStringLiteral("NAME"));
    if (const Status opened = rs.Open(); !opened)
        return opened;
    std::vector<ConnectionEntry> connections;
    while (!rs.IsEOF()) {
        // The loop stops at the first failed MoveNext and gives its text, dropping the rows read
        // so far.
        connections.push_back({rs.m_ID, rs.m_NAME, rs.m_ENABLED != 0, rs.m_ACCOUNTID});
        if (const Status moved = rs.MoveNext(); !moved)
            return moved;
    }
    return connections;
}

Result<int> AddConnection(const QString& name, ConfigDatabase& db)
{
    // Checked before the lock is taken, so a reserved name never touches the database.
    if (IsReservedRowName(name))
        return Result<int>::failure(QStringLiteral("reserved name"));
    auto guard = db.lock();
    if (!db.open())
        return Status::failure(db.lastOpenError());
    CTAVROLIN_CONNECTS rs(db);
    // No row has id -1, so the set opens empty and serves only to add a row.
    rs.m_filter = RecordFilter::byId(-1);
    if (const Status opened = rs.Open(); !opened)
        return opened;
    if (const Status added = rs.AddNew(); !added)
        return added;
    rs.m_MODE = 0;
    rs.m_NAME = name;
    rs.m_ENABLED = 1;
    rs.m_ACCOUNTID = -1;
    rs.m_FILTER = StoreTextInBinary(QString());
    rs.m_FIELDS = StoreTextInBinary(QString());
    rs.m_SAMPLEMESSAGE = StoreTextInBinary(QString());
    rs.m_OLDMSG = 0;
    rs.m_OLDFOLDER.clear();
    // INT0 starts at 1; ToggleConnectionSaveEml flips it between 1 and 0.
    rs.m_INT[0] = 1;
    if (const Status updated = rs.Update(); !updated)
        return updated;
    // After Update, m_ID holds the id the database generated.
    return rs.m_ID;
}

int CopyConnection(int sourceId, ConfigDatabase& db)
{
    auto guard = db.lock();
    if (!db.open())
        return -1;
    CTAVROLIN_CONNECTS source(db);
    source.m_filter = RecordFilter::byId(sourceId);
    if (!source.Open() || source.IsEOF())
        return -1;
    CTAVROLIN_CONNECTS target(db);
    target.m_filter = RecordFilter::byId(-1);
    if (!target.Open() || !target.AddNew())
        return -1;
    CopyConnectRecord(source, target);
    // E.g. a source named "Inbox" gives text 520, a blank and "Inbox".
    target.m_NAME = lang(520) + QLatin1Char(' ') + source.m_NAME;
    if (!target.Update())
        return -1;
    return target.m_ID;
}

bool DeleteConnection(int id, ConfigDatabase& db)
{
    auto guard = db.lock();
    if (!db.open())
        return false;
    CTAVROLIN_CONNECTS rs(db);
    rs.m_filter = RecordFilter::byId(id);
    if (!rs.Open())
        return false;
    // An empty set means no row has the id, which counts as done.
    return rs.IsEOF() || rs.Delete().ok();
}

Status SetConnectionEnabled(int id, bool enabled, ConfigDatabase& db)
{
    return EditConnectionRow(db, id, [&](CTAVROLIN_CONNECTS& rs) { rs.m_ENABLED = enabled ? 1 : 0; });
}

Status ToggleConnectionSaveEml(int id, ConfigDatabase& db)
{
    return EditConnectionRow(db, id, [](CTAVROLIN_CONNECTS& rs) { rs.m_INT[0] = rs.m_INT[0] == 1 ? 0 : 1; });
}
