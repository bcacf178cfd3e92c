/*
 * Blocks every request except data: addresses and those of the page scheme on the page host.
 */
#include "ui/PageRequestFilter.h"

#include "pages/CommandLink.h"

void PageRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    const bool own = url.scheme() == kPageScheme && url.host() == kPageHost;
    const bool data = url.scheme() == QLatin1String("data");
    info.block(!own && !data);
}
