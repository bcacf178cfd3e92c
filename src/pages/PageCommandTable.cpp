/*
 * Keeps the page command handlers by name and looks them up; HandlerShowing turns a plain action
 * into a handler that always answers the same page.
 */
#include "pages/PageCommandTable.h"

void PageCommandTable::add(const QString& command, Handler handler)
{
    Q_ASSERT(CommandNames().contains(command));
    // A second add under the same name replaces the earlier handler.
    m_handlers.insert(command, std::move(handler));
}

const PageCommandTable::Handler* PageCommandTable::find(const QString& command) const
{
    const auto handler = m_handlers.constFind(command);
    return handler == m_handlers.constEnd() ? nullptr : &*handler;
}

PageCommandTable::Handler HandlerShowing(std::optional<PageRef> page, std::function<void()> command)
{
    return [page, command = std::move(command)](const CommandLink&) {
        command();
        return page;
    };
}
