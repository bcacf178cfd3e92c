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

namespace {

const QString kPlaceMark = QStringLiteral("tavrolin-place");

// Scripts are off, so the place is kept by a mark at that height which the page's address points at: the
// browser scrolls it to the top of the view, as far as the page reaches.
QByteArray withPlaceMark(const QString& html, int top)
{
    const QString mark = QStringLiteral("<div id=\"%1\" style=\"position:absolute;left:0;top:%2px;width:1px;height:1px\">"
                                        "</div>")
                             .arg(kPlaceMark)
                             .arg(top);
    QString marked = html;
    const qsizetype end = marked.lastIndexOf(QStringLiteral("</body>"), -1, Qt::CaseInsensitive);
    marked.insert(end < 0 ? marked.size() : end, mark);
    return marked.toUtf8();
}

}  // namespace

void PageView::ShowHtml(const QString& html, Place place)
{
    // A new address for every page, so that the view never shows an older one from its memory.
    const QString name = QStringLiteral("page-%1.html").arg(++m_serial);
    const int top = place == Place::Kept ? qRound(m_page->scrollPosition().y()) : 0;
    m_html = html;
    m_pages->setPage(name, top > 0 ? withPlaceMark(html, top) : html.toUtf8());
    QUrl address(kPageScheme + QStringLiteral("://") + kPageHost + QLatin1Char('/') + name);
    if (top > 0)
        address.setFragment(kPlaceMark);
    m_page->loadOwn(address);
}
