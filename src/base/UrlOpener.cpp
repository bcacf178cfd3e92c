/*
 * Stores an opener function in an atomic so it can be installed and read from any thread, and
 * hands it only strict-mode http or https addresses that have a host.
 */
#include "base/UrlOpener.h"

#include <QUrl>

#include <atomic>

namespace {
std::atomic<UrlOpener> g_opener{nullptr};
}

void setUrlOpener(UrlOpener opener)
{
    g_opener = opener;
}

bool IsWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool OpenUrlOutside(const QString& address)
{
    if (!IsWebAddress(address))
        return false;
    UrlOpener opener = g_opener.load();
    if (!opener)
        return false;
    opener(address);
    return true;
}
