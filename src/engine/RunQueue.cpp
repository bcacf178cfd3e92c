#include "engine/RunQueue.h"

#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "engine/ConnectionProcessor.h"
#include "engine/RunContext.h"
#include "store/CTAVROLIN_CONNECTS.h"
#include "store/ConfigDatabase.h"

std::vector<unsigned> QueueEnabledConnections(RunContext& run)
{
    std::vector<unsigned> queue;
    if (!OpenConfigDatabase())
        return queue;
    CTAVROLIN_CONNECTS connections(configDatabase());
    connections.m_sort = RecordSort(QStringLiteral("NAME"));
    if (const Status opened = connections.Open(); !opened) {
        ShowMessageBox(opened.error(), QString(), MessageIcon::Stop);
        return queue;
    }
    for (; !connections.IsEOF(); connections.MoveNext()) {
        if (connections.m_ENABLED == 1)
            queue.push_back(static_cast<unsigned>(connections.m_ID));
        else
            run.log(lang(1450) + ' ' + connections.m_NAME);
    }
    return queue;
}

void ProcessQueuedConnection(int connectionId, RunContext& run)
{
    ProcessConnection(run, connectionId);
}
