#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

#include <chrono>

// Bounds of one download, so that no start waits long on a web server.
struct DownloadLimits
{
    std::chrono::milliseconds connectTimeout{3000};  // until the request is sent (TCP and TLS)
    std::chrono::milliseconds totalTimeout{6000};    // the whole exchange
    qint64 maxBytes = 64 * 1024;                     // a longer answer is a failure
};

// GET of one http or https address; TLS peers are verified. Blocks the calling thread in a local event
// loop (the command-line start has no other), so it needs a QCoreApplication. Anything but a complete
// 2xx answer within the limits is a failure with its text.
Result<QByteArray> DownloadText(const QString& address, const DownloadLimits& limits = {});
