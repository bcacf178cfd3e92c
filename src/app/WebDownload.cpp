/*
 * Fetches one web address into memory with a blocking GET. A local event loop runs until the reply
 * finishes, and two timers and a size check may abort it first. The first abort reason wins over
 * the reply's own error, and a status outside 2xx fails as well.
 */
#include "app/WebDownload.h"

#include "base/UrlOpener.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

Result<QByteArray> DownloadText(const QString& address, const DownloadLimits& limits)
{
    if (!IsWebAddress(address))
        return Result<QByteArray>::failure(QStringLiteral("Not an http or https address: %1").arg(address));

    QNetworkAccessManager manager;
    // This policy refuses redirects from https to http; at most three redirects are followed.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request{QUrl(address)};
    request.setMaximumRedirectsAllowed(3);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = manager.get(request);  // owned by the manager

    QByteArray body;
    QString failure;
    // Only the first reason is kept, because abort makes the reply end with an error of its own.
    auto stop = [&](const QString& text) {
        if (failure.isEmpty())
            failure = text;
        reply->abort();
    };
    auto take = [&] {
        // This reads at most one byte past the limit, so an answer that is too long is caught
        // without buffering the rest. For example, with maxBytes 65536 and 65000 bytes held, it
        // reads up to 537 more.
        body += reply->read(limits.maxBytes + 1 - body.size());
        if (body.size() > limits.maxBytes)
            stop(QStringLiteral("The answer of %1 is longer than %2 bytes.").arg(address).arg(limits.maxBytes));
    };

    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer totalTimer;
    totalTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, reply,
                     [&] { stop(QStringLiteral("No connection to %1 in time.").arg(address)); });
    QObject::connect(&totalTimer, &QTimer::timeout, reply,
                     [&] { stop(QStringLiteral("No complete answer from %1 in time.").arg(address)); });
    // After the request is sent, only the total timer still bounds the exchange.
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connectTimer.start(limits.connectTimeout);
    totalTimer.start(limits.totalTimeout);
    // The loop is skipped for a reply that has already finished, since its finished signal would
    // not come again.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Bytes still buffered when the reply finished are collected here.
    if (failure.isEmpty() && reply->error() == QNetworkReply::NoError)
        take();
    if (!failure.isEmpty())
        return Result<QByteArray>::failure(failure);
    if (reply->error() != QNetworkReply::NoError)
        return Result<QByteArray>::failure(reply->errorString());
    // A missing status reads as 0 and fails the range check.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return Result<QByteArray>::failure(QStringLiteral("%1 answered with status %2.").arg(address).arg(status));
    return body;
}
