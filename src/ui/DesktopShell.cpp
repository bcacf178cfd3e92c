#include "ui/DesktopShell.h"

#include "base/LanguageTexts.h"
#include "base/MessageBox.h"
#include "base/TextFormat.h"

#include <QDesktopServices>
#include <QFileInfo>

bool DesktopShell::isOpenable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid()
           && (url.isLocalFile() || scheme == QLatin1String("http") || scheme == QLatin1String("https")
               || scheme == QLatin1String("mailto"));
}

bool SystemDesktopShell::open(const QUrl& url)
{
    if (!isOpenable(url))
        return false;
    if (QDesktopServices::openUrl(url))
        return true;
    // Without a desktop opener (xdg-open) a click would do nothing at all.
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString();
    ShowMessageBox(langFormat(1315, {target}), lang(1300), MessageIcon::Warning);
    return false;
}

bool DesktopShell::reveal(const QString& path)
{
    return open(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
