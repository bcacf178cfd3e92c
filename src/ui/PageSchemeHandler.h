#pragma once

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

// Serves a page view's own addresses, "tavrolin://pages/...": the page shown (any size, unlike setHtml),
// the shared style sheet, the blank page and the pictures of the resource folder. Nothing else.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Before the application object exists: the scheme must be known to the browser engine from its start.
    static void registerScheme();

    // The page served under the address of that name; the previous page is dropped.
    void setPage(const QString& name, const QByteArray& html);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QString m_pageName;
    QByteArray m_page;
};
