/*
 * Registers the message-log page's commands in a PageCommandTable. Most of them set the log filter
 * kept in the PageContext and then show the message-log page, which reads that filter. Period
 * buttons keep the filter's connection; emlreset drops it. Row commands find the row's .eml copy
 * through GetEmlFile and open, convert or reveal it.
 */
#include "pages/MessageLogPageCommands.h"

#include "app/AppSettings.h"
#include "base/TextFormat.h"
#include "engine/EmlTextCopy.h"
#include "engine/Journal.h"
#include "pages/PageCommandTable.h"
#include "pages/PageContext.h"

#include <functional>

namespace {

const std::optional<PageRef> kMessageLog = PageRef::messageLog();

using Period = std::function<MessageLogFilter(const QDateTime& now, int connectionId)>;

// Runs from midnight of the first day to 23:59:59 today.
MessageLogFilter fromDay(const QDate& first, const QDateTime& now, int connectionId)
{
    return {connectionId, QDateTime(first, QTime(0, 0)), MessageLogFilter::day(now.date()).end};
}

// The period buttons; each keeps the filter's connection.
const std::pair<const char*, Period> kPeriods[] = {
    {"emllasthour",
     [](const QDateTime& now, int id) {
         // The milliseconds are dropped so that the period starts on a whole second; the end is
         // the end of today, not now. For example, 14:30:12.345 gives a start of 13:30:12.
         const QDateTime second = now.addMSecs(-now.time().msec());
         return MessageLogFilter{id, second.addSecs(-3600), MessageLogFilter::day(now.date()).end};
     }},
    {"emltoday", [](const QDateTime& now, int id) { return MessageLogFilter::day(now.date(), id); }},
    {"emllast7", [](const QDateTime& now, int id) { return fromDay(now.date().addDays(-7), now, id); }},
    {"emlthismonth",
     [](const QDateTime& now, int id) {
         // The first day of the current month, from midnight.
         return fromDay(QDate(now.date().year(), now.date().month(), 1), now, id);
     }},
    {"emllast31", [](const QDateTime& now, int id) { return fromDay(now.date().addDays(-31), now, id); }},
};

// The .eml copy of a journal row, or none; a row that names a file outside the .eml folder gets one
// log line and nothing is opened.
std::optional<QString> emlCopy(AppSettings& settings, int rowId)
{
    const EmlFile eml = GetEmlFile(settings, rowId);
    // A file outside the .eml folder is logged with text 1355 and the row id; nothing is returned
    // for it.
    if (eml.state == EmlFile::State::Outside)
        settings.AddLogLine(langFormat(1355, {rowId}));
    // A path is given only when the file exists.
    return eml.exists() ? std::optional(eml.path) : std::nullopt;
}

void openSource(AppSettings& settings, PageContext& context, int rowId)
{
    const std::optional<QString> eml = emlCopy(settings, rowId);
    if (!eml)
        return;
    // The copy is converted to a text file in the data folder and opened; a failure is logged with
    // text 1356.
    const Result<QString> text = CopyEmlAsText(settings.values().m_strDataFolder, *eml);
    if (text)
        context.OpenPlainFile(settings, text.value());
    else
        settings.AddLogLine(langFormat(1356, {text.error()}));
}

// The message log of one connection today; the editor's commands take its current connection.
PageCommandTable::Handler showingLogOf(PageContext& context, std::function<int(const CommandLink&)> connection)
{
    return [&context, connection](const CommandLink& link) -> std::optional<PageRef> {
        const int id = connection(link);
        // A negative id, for example when no connection is current, leaves the page as it is.
        if (id < 0)
            return kSamePage;
        context.SetLogFilter(MessageLogFilter::day(context.Now().date(), id));
        return kMessageLog;
    };
}

}  // namespace

void AddMessageLogPageCommands(PageCommandTable& table)
{
    AppSettings& settings = table.settings();
    PageContext& context = table.context();
    // Does nothing except show the log page again, so its rows are read afresh.
    table.add(QStringLiteral("emlreload"), HandlerShowing(kMessageLog, [] {}));
    table.add(QStringLiteral("emlresetmsg"),
              HandlerShowing(kMessageLog, [&context] { context.OpenLogResetDialog(context.LogFilter()); }));
    table.add(QStringLiteral("emlfilter"), HandlerShowing(kMessageLog, [&context] { context.OpenLogFilterDialog(); }));
    table.add(QStringLiteral("emlreset"), HandlerShowing(kMessageLog, [&context] {
        // Resets to today for all connections: day() defaults to -1.
        context.SetLogFilter(MessageLogFilter::day(context.Now().date()));
    }));
    for (const auto& [command, period] : kPeriods) {
        // The period function is copied into each handler, and the current filter's connection is
        // kept.
        table.add(QLatin1String(command), HandlerShowing(kMessageLog, [&context, period = period] {
            context.SetLogFilter(period(context.Now(), context.LogFilter().connectionId));
        }));
    }
    table.add(QStringLiteral("emlopen"), [&](const CommandLink& link) {
        if (const std::optional<QString> eml = emlCopy(settings, *link.id))
            context.OpenPlainFile(settings, *eml);
        return kSamePage;
    });
    table.add(QStringLiteral("emlsource"), [&](const CommandLink& link) {
        openSource(settings, context, *link.id);
        return kSamePage;
    });
    table.add(QStringLiteral("emllocate"), [&](const CommandLink& link) {
        if (const std::optional<QString> eml = emlCopy(settings, *link.id))
            context.RevealFile(*eml);
        return kSamePage;
    });
    table.add(QStringLiteral("reportconnect"), showingLogOf(context, [](const CommandLink& link) { return *link.id; }));
    table.add(QStringLiteral("reporteditcon"),
              showingLogOf(context, [&context](const CommandLink&) { return context.CurrentConnection(); }));
    table.add(QStringLiteral("editconresetmsg"), [&context](const CommandLink&) -> std::optional<PageRef> {
        const int id = context.CurrentConnection();
        // The editor page is shown again only when the reset dialog returns true.
        if (id < 0 || !context.OpenLogResetDialog(MessageLogFilter::day(context.Now().date(), id)))
            return kSamePage;
        return PageRef::connectionEditor(id);
    });
}
