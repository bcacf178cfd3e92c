#include "pages/ConnectionWizard.h"

#include "base/LanguageTexts.h"
#include "pages/PageContext.h"
#include "store/ConnectionRecords.h"

#include <optional>

namespace {

using WizardStep = bool (*)(PageContext& context, int connectionId);

bool chooseAccount(PageContext& context, int connectionId)
{
    return context.EditConnectionAccount(connectionId);
}

// The steps after the connection is made, in order; the target, its hints, the table and the field
// editor join here.
constexpr WizardStep kSteps[] = {chooseAccount};

std::optional<int> createConnection(PageContext& context, bool usDateFormat)
{
    std::optional<int> created;
    const auto add = [&created](const QString& name) {
        const Result<int> id = AddConnection(name);
        if (id)
            created = *id;
        return id.status();
    };
    context.EditConnectionName(PageContext::NameDialog::Create, ProposedConnectionName(context.Now(), usDateFormat),
                               add);
    return created;
}

}  // namespace

QString ProposedConnectionName(const QDateTime& now, bool usDateFormat)
{
    return lang(137) + now.toString(usDateFormat ? QStringLiteral(" MM/dd/yyyy HH:mm:ss")
                                                 : QStringLiteral(" dd.MM.yyyy HH:mm:ss"));
}

void RunConnectionWizard(PageContext& context, bool usDateFormat)
{
    const std::optional<int> id = createConnection(context, usDateFormat);
    if (!id)
        return;
    context.ShowPage(PageRef::connectionEditor(*id));
    for (const WizardStep step : kSteps) {
        if (!step(context, *id))
            return;
        context.ShowPage(PageRef::connectionEditor(*id));
    }
}
