/*
 * Implements the two non-virtual helpers of PageContext, both built on its virtual window calls: a
 * status check that reports failures, and a file open that first checks the path is a plain file.
 */
#include "pages/PageContext.h"

#include "app/AppSettings.h"
#include "base/LanguageTexts.h"
#include "base/RegularFile.h"
#include "base/TextFormat.h"

bool PageContext::Succeeded(const Status& status)
{
    if (!status)
        ShowMessage(lang(1317) + QLatin1Char('\n') + status.error(), lang(1300), MessageIcon::Stop);
    return status.ok();
}

bool PageContext::OpenPlainFile(AppSettings& settings, const QString& path)
{
    if (IsRegularFile(path))
        return OpenOutside(QUrl::fromLocalFile(path));
    settings.AddLogLine(langFormat(1332, {path}));
    return false;
}
