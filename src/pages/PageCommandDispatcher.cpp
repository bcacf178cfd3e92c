/*
 * Routes clicked page addresses. The constructor fills one PageCommandTable with every page's
 * commands. dispatch parses an address, runs the matching handler, shows the page it returns, and
 * opens external addresses outside the program.
 */
#include "pages/PageCommandDispatcher.h"

#include "pages/AccountsPageCommands.h"
#include "pages/ConnectionEditorPageCommands.h"
#include "pages/ConnectionsPageCommands.h"
#include "pages/MessageLogPageCommands.h"
#include "pages/PageContext.h"
#include "pages/SettingsPageCommands.h"

PageCommandDispatcher::PageCommandDispatcher(AppSettings& settings, PageContext& context)
    : m_context(context), m_commands(settings, context)
{
    // Every page's commands share the one table, so each command name is looked up in the same
    // place.
    AddSettingsPageCommands(m_commands);
    AddAccountsPageCommands(m_commands);
    AddConnectionsPageCommands(m_commands);
    AddConnectionEditorPageCommands(m_commands);
    AddMessageLogPageCommands(m_commands);
}

CommandLink PageCommandDispatcher::dispatch(const QUrl& url)
{
    const CommandLink link = CommandLink::parse(url);
    switch (link.kind) {
    case CommandLink::Kind::Command:
        // A command that acts on a record does nothing without a usable id.
        if (link.takesId && !link.id)
            break;
        // An unknown command name does nothing. A handler's page is shown only when the handler
        // returns one.
        if (const PageCommandTable::Handler* handler = m_commands.find(link.command))
            if (const std::optional<PageRef> page = (*handler)(link))
                m_context.ShowPage(*page);
        break;
    case CommandLink::Kind::External:
        m_context.OpenOutside(url);
        break;
    // Blank-page and refused addresses are ignored.
    case CommandLink::Kind::BlankPage:
    case CommandLink::Kind::Refused:
        break;
    }
    // The parsed link is returned whether or not anything ran, so the caller can tell what the
    // address was.
    return link;
}
