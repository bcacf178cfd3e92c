/*
 * Builds a run's queue from the configuration database's connections, sorted by name, and hands
 * each queued id to ProcessConnection.
 */
#include "engine/RunQueue.h"

#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "engine/ConnectionProcessor.h"
#include "engine/RunContext.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"
#include "store/MessageTextHelpers.h"

std::vector<unsigned> QueueEnabledConnections(RunContext& run)
{
    std::vector<unsigned> queue;
    // Without the configuration database the queue stays empty and the run is not marked failed.
    if (!OpenConfigDatabase())
        return queue;
    CTAVROLIN_CONNECTS connections(configDatabase());
    connections.m_sort = RecordSort(QStringLiteral("NAME"));
    // An unreadable table marks the run failed for the exit code and returns an empty queue.
    if (const Status opened = connections.Open(); !opened) {
        run.markConnectionFailed();
        ShowMessageBox(opened.error(), QString(), MessageIcon::Stop);
        return queue;
    }
    // A row that cannot be read keeps the previous row's values in the members: it is only logged.
    for (Status row = Status::success(); !connections.IsEOF(); row = connections.MoveNext()) {
        if (!row) {
            run.markConnectionFailed();
            run.log(lang(1485) + ' ' + FlattenWhitespace(row.error()));
        } else if (connections.m_ENABLED == 1) {
            queue.push_back(static_cast<unsigned>(connections.m_ID));
        } else {
            run.log(lang(1450) + ' ' + connections.m_NAME);
        }
    }
    return queue;
}

void ProcessQueuedConnection(int connectionId, RunContext& run)
{
    ProcessConnection(run, connectionId);
}
