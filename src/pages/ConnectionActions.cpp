/*
 * Carries out the confirmation-guarded copy and delete of one connection, its export to a chosen
 * file, and the refresh of its column map from its target. Every question, file choice, message
 * box and piece of background work goes through the PageContext. The refresh reads the engine
 * options from the settings once, when the work is set up, and writes its log lines back into
 * those same settings.
 */
#include "pages/ConnectionActions.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "engine/ColumnSync.h"
#include "engine/EngineOptions.h"
#include "pages/PageContext.h"
#include "store/ConnectionExport.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"

namespace {

// The question text is a language text, a space, then the connection's name as stored now: for
// example text 522 followed by the name.
QString withName(int slot, int id)
{
    return lang(slot) + QLatin1Char(' ') + GetConnectionName(id);
}

}  // namespace

bool CopyConnectionAsked(PageContext& context, int id)
{
    if (!context.Ask(withName(522, id), lang(523), MessageIcon::Question))
        return false;
    CopyConnection(id);
    return true;
}

bool DeleteConnectionAsked(PageContext& context, int id)
{
    // && short-circuits, so with No the delete is never tried. The result is true only when the
    // answer is Yes and the delete also reports success.
    return context.Ask(withName(146, id), lang(147), MessageIcon::Warning) && DeleteConnection(id);
}

void ExportConnectionChosen(AppSettings& settings, PageContext& context, int id)
{
    const QString path = context.ChooseExportFile(lang(531), lang(530) + kExportFileSuffix);
    // An empty path means the file dialog gave no file, so nothing is written and no box is shown.
    if (path.isEmpty())
        return;
    if (const Status exported = ExportConnection(settings, id, path); exported)
        context.ShowMessage(lang(532), lang(531), MessageIcon::Information);
    else
        context.ShowMessage(exported.error(), lang(531), MessageIcon::Stop);
}

void RefreshConnectionColumns(AppSettings& settings, PageContext& context, int connectionId)
{
    const LogLine log = [&settings](const QString& line) { settings.AddLogLine(line); };
    // The options are copied into the lambda and it is mutable, so the work can set its own target
    // without touching the settings.
    const auto refresh = [options = EngineOptions::of(settings), log, connectionId](
                             const OdbcConnectOptions& target, const StopFlag&) mutable {
        options.target = target;
        return RefreshConnectionFields(options, log, connectionId).status();
    };
    // No message appears when no status comes back. Only a failed status is shown: text 1324, a
    // line break, then the error.
    const std::optional<Status> refreshed = context.RunTargetWork(lang(1323), refresh);
    if (refreshed && !refreshed->ok())
        context.ShowMessage(lang(1324) + QLatin1Char('\n') + refreshed->error(), lang(125), MessageIcon::Stop);
}
