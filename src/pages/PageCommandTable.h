#pragma once

#include "pages/CommandLink.h"
#include "pages/PageRef.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class AppSettings;
class PageContext;

// The handlers of the page commands by name, and what they act through. Each page adds its own from a
// file of its own; a handler gives the page to show afterwards, or none when the page stays as it is.
class PageCommandTable
{
public:
    using Handler = std::function<std::optional<PageRef>(const CommandLink&)>;

    PageCommandTable(AppSettings& settings, PageContext& context) : m_settings(settings), m_context(context) {}

    AppSettings& settings() const { return m_settings; }
    PageContext& context() const { return m_context; }

    // The command must be a name of the command table.
    void add(const QString& command, Handler handler);
    // Null for a command without a handler.
    const Handler* find(const QString& command) const;

private:
    AppSettings& m_settings;
    PageContext& m_context;
    QHash<QString, Handler> m_handlers;
};

// The page stays as it is.
inline constexpr std::nullopt_t kSamePage = std::nullopt;

// A handler that carries out the command and then shows the page given, whatever came of it.
PageCommandTable::Handler HandlerShowing(std::optional<PageRef> page, std::function<void()> command);
