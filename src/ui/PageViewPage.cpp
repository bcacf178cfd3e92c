#include "ui/PageViewPage.h"

PageViewPage::PageViewPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
}

void PageViewPage::loadOwn(const QUrl& url)
{
    m_expected = url;
    load(url);
}

bool PageViewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && url == m_expected)
        return true;
    // A command may open modal dialogs: it runs after the browser engine has its answer.
    if (type == NavigationTypeLinkClicked)
        QMetaObject::invokeMethod(this, [this, url] { emit linkClicked(url); }, Qt::QueuedConnection);
    return false;
}
