#include "ui/DesktopShell.h"

#include <QDesktopServices>

bool DesktopShell::isOpenable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid()
           && (url.isLocalFile() || scheme == QLatin1String("http") || scheme == QLatin1String("https")
               || scheme == QLatin1String("mailto"));
}

bool SystemDesktopShell::open(const QUrl& url)
{
    return isOpenable(url) && QDesktopServices::openUrl(url);
}
