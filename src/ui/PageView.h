#pragma once

#include <QWebEngineView>

#include <memory>

class PageSchemeHandler;
class PageViewPage;
class QWebEngineProfile;

// Shows the pages: HTML of any size, served from memory under the view's own address; JavaScript, plugins,
// the context menu and dropped files off; no request leaves the view's own addresses. A clicked link is
// reported through linkClicked, never followed.
class PageView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit PageView(QWidget* parent = nullptr);
    ~PageView() override;

    // Where a new page opens: at its top, or at the place the page shown was scrolled to (the same page
    // built again after a change keeps the change in sight).
    enum class Place { Top, Kept };

    // Replaces the whole page.
    void ShowHtml(const QString& html, Place place = Place::Top);
    // The page shown last.
    const QString& html() const { return m_html; }

signals:
    void linkClicked(const QUrl& url);

private:
    // The page goes before its profile.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<PageViewPage> m_page;
    PageSchemeHandler* m_pages = nullptr;
    int m_serial = 0;
    QString m_html;
};
