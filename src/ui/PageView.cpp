#include "ui/PageView.h"

#include "pages/CommandLink.h"
#include "ui/PageRequestFilter.h"
#include "ui/PageSchemeHandler.h"
#include "ui/PageViewPage.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

PageView::PageView(QWidget* parent) : QWebEngineView(parent), m_profile(std::make_unique<QWebEngineProfile>())
{
    m_pages = new PageSchemeHandler(m_profile.get());
    m_profile->installUrlSchemeHandler(kPageScheme.toLatin1(), m_pages);
    m_profile->setUrlRequestInterceptor(new PageRequestFilter(m_profile.get()));
    m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

    m_page = std::make_unique<PageViewPage>(m_profile.get(), nullptr);
    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    setPage(m_page.get());
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    connect(m_page.get(), &PageViewPage::linkClicked, this, &PageView::linkClicked);
    m_page->loadOwn(BlankPageUrl());
}

PageView::~PageView() = default;

void PageView::ShowHtml(const QString& html)
{
    // A new address for every page, so that the view never shows an older one from its memory.
    const QString name = QStringLiteral("page-%1.html").arg(++m_serial);
    m_html = html;
    m_pages->setPage(name, html.toUtf8());
    m_page->loadOwn(QUrl(kPageScheme + QStringLiteral("://") + kPageHost + QLatin1Char('/') + name));
}
