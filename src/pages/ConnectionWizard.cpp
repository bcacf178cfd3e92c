/*
 * Runs the new-connection wizard. A name dialog creates the connection, then a fixed list of steps
 * runs in order, each step a function of the settings, the context and the new id. A step that
 * returns false ends the wizard, and the connection it made stays. After each step marked
 * showsEditor returns, the editor page is shown again, so it reflects what that step saved. The
 * hint steps and the field-editor step always return true.
 */
#include "pages/ConnectionWizard.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "pages/ExcelHint.h"
#include "pages/FieldEditorLaunch.h"
#include "pages/PageContext.h"
#include "pages/TableChoice.h"
#include "store/ConnectionFields.h"
#include "store/ConnectionRecords.h"

#include <optional>

namespace {

// A step and whether the editor page follows it; a step that is not confirmed ends the wizard.
struct WizardStep
{
    // Returns false to end the wizard.
    bool (*run)(const AppSettings& settings, PageContext& context, int connectionId);
    bool showsEditor;
};

bool chooseAccount(const AppSettings&, PageContext& context, int connectionId)
{
    return context.EditConnectionAccount(connectionId);
}

bool chooseTarget(const AppSettings&, PageContext& context, int connectionId)
{
    const std::optional<QString> target = context.ChooseTarget(QString());
    // A cancelled choice or a failed save ends the wizard.
    return target && context.Succeeded(SetConnectionOdbc(connectionId, *target));
}

bool firstExcelHint(const AppSettings& settings, PageContext& context, int connectionId)
{
    ShowExcelHintWhenWanted(settings, context, GetConnectionOdbc(connectionId), ExcelHintForm::First);
    return true;
}

bool chooseTable(const AppSettings&, PageContext& context, int connectionId)
{
    // The table is proposed empty, while the stored field map is passed on to the dialog.
    const std::optional<TableChoice> choice =
        context.ChooseTable(GetConnectionOdbc(connectionId), QString(), GetConnectionFields(connectionId));
    return choice && context.Succeeded(SetConnectionTable(connectionId, choice->table))
           && context.Succeeded(SetConnectionFields(connectionId, choice->fields));
}

// OK or Cancel, the wizard goes on.
bool editFields(const AppSettings& settings, PageContext& context, int connectionId)
{
    OpenFieldEditorFor(settings, context, connectionId);
    return true;
}

bool secondExcelHint(const AppSettings& settings, PageContext& context, int connectionId)
{
    ShowExcelHintWhenWanted(settings, context, GetConnectionOdbc(connectionId), ExcelHintForm::Second);
    return true;
}

// The steps after the connection is made, in order.
constexpr WizardStep kSteps[] = {{chooseAccount, true}, {chooseTarget, true}, {firstExcelHint, false},
                                 {chooseTable, true},   {editFields, true},   {secondExcelHint, false}};

std::optional<int> createConnection(PageContext& context, bool usDateFormat)
{
    std::optional<int> created;
    // The id is kept only when AddConnection succeeds. Its status is what the dialog receives in
    // either case.
    const auto add = [&created](const QString& name) {
        const Result<int> id = AddConnection(name);
        if (id)
            created = *id;
        return id.status();
    };
    context.EditConnectionName(PageContext::NameDialog::Create, ProposedConnectionName(context.Now(), usDateFormat),
                               add);
    // Empty unless an add succeeded.
    return created;
}

}  // namespace

QString ProposedConnectionName(const QDateTime& now, bool usDateFormat)
{
    // The US form is month/day/year and the other is day.month.year, both followed by a 24-hour
    // time. The leading space in each format separates the time from text 137.
    return lang(137) + now.toString(usDateFormat ? QStringLiteral(" MM/dd/yyyy HH:mm:ss")
                                                 : QStringLiteral(" dd.MM.yyyy HH:mm:ss"));
}

void RunConnectionWizard(const AppSettings& settings, PageContext& context)
{
    // Without a created connection nothing else runs.
    const std::optional<int> id = createConnection(context, settings.values().m_bUsDateFormat);
    if (!id)
        return;
    // The editor page is shown once before the first step, so the first dialog opens over the new
    // connection's page.
    context.ShowPage(PageRef::connectionEditor(*id));
    for (const WizardStep& step : kSteps) {
        if (!step.run(settings, context, *id))
            return;
        if (step.showsEditor)
            context.ShowPage(PageRef::connectionEditor(*id));
    }
}
