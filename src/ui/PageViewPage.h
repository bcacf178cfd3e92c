#pragma once

#include <QUrl>
#include <QWebEnginePage>

// The page of a page view: it follows only the loads its view starts; a clicked link is handed on through
// linkClicked and never followed.
class PageViewPage : public QWebEnginePage
{
    Q_OBJECT

public:
    PageViewPage(QWebEngineProfile* profile, QObject* parent);

    // Loads one of the view's own addresses.
    void loadOwn(const QUrl& url);

signals:
    void linkClicked(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QUrl m_expected;
};
