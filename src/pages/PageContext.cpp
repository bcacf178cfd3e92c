#include "pages/PageContext.h"

#include "base/LanguageTexts.h"

bool PageContext::Succeeded(const Status& status)
{
    if (!status)
        ShowMessage(lang(1317) + QLatin1Char('\n') + status.error(), lang(1300), MessageIcon::Stop);
    return status.ok();
}
