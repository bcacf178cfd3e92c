#pragma once

#include "pages/CommandLink.h"
#include "pages/PageCommandTable.h"

class AppSettings;
class PageContext;

// The route from a page's link into the program: parses the address, carries out the command through the
// context and shows the page the command ends on. Addresses that are no command are opened outside when
// they are http, https or mailto; everything else is refused.
class PageCommandDispatcher
{
public:
    PageCommandDispatcher(AppSettings& settings, PageContext& context);

    // Handles one clicked address and says what it was.
    CommandLink dispatch(const QUrl& url);

private:
    PageContext& m_context;
    PageCommandTable m_commands;
};
