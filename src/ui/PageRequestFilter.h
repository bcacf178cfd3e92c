#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Lets a page view load only its own addresses: no page ever reaches the network or the file system.
class PageRequestFilter : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
