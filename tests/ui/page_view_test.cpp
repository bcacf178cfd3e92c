// The page view on the offscreen platform: a real click on a rendered link reaches the dispatcher, and
// the view follows no link itself.
#include "app/AppSettings.h"
#include "app/IniFile.h"
#include "base/LanguageTexts.h"
#include "pages/PageCommandDispatcher.h"
#include "pages/SettingsPage.h"
#include "startup/LoadSettings.h"
#include "store/ConfigDatabase.h"
#include "support/FakePageContext.h"
#include "support/TempHome.h"
#include "support/TestLanguageFile.h"
#include "ui/PageView.h"
#include "PageProbe.h"
#include "PageTestMain.h"

#include <QSignalSpy>

#include <memory>

// One PageView is made, sized to 1000x700 and shown in init() for each test, so links have a
// rendered layout to click on.
class PageViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aClickOnARenderedLinkReachesTheDispatcher();
    void pagesWearTheSharedStyleAndShowMarkupAsText();

private:
    // The centre of the first link whose address ends with the text, in the view's coordinates.
    QPoint linkCentre(const QString& addressEnd);
    QVariant evaluate(const QString& script);
    void showAndWait(const QString& html);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<PageView> m_view;
};

void PageViewTest::init()
{
    m_home = std::make_unique<TempHome>();
    m_home->installShippedResources();
    appSettings().reset();
    QVERIFY(!LoadSettings(appSettings()).has_value());
    m_view = std::make_unique<PageView>();
    m_view->resize(1000, 700);
    m_view->show();
    // Clicks land only once the window is exposed and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void PageViewTest::cleanup()
{
    // The view goes first, before the database and the home it may still read from.
    m_view.reset();
    configDatabase().close();
    languageTexts().clear();
    appSettings().reset();
    m_home.reset();
}

void PageViewTest::showAndWait(const QString& html)
{
    // The spy is created before ShowHtml so a quick loadFinished is not missed; the load must
    // finish within 20 s and report success.
    QSignalSpy loaded(m_view.get(), &QWebEngineView::loadFinished);
    m_view->ShowHtml(html);
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.last().first().toBool());
}

QVariant PageViewTest::evaluate(const QString& script)
{
    return evaluateInPage(m_view->page(), script);
}

QPoint PageViewTest::linkCentre(const QString& addressEnd)
{
    return linkCentreInPage(m_view->page(), addressEnd);
}

void PageViewTest::aClickOnARenderedLinkReachesTheDispatcher()
{
    FakePageContext context;
    PageCommandDispatcher dispatcher(appSettings(), context);
    QList<QUrl> clicked;
    // Each clicked URL is recorded and then passed to the dispatcher, which acts on it through the
    // settings and the fake context.
    connect(m_view.get(), &PageView::linkClicked, this, [&](const QUrl& url) {
        clicked << url;
        dispatcher.dispatch(url);
    });
    showAndWait(BuildSettingsPage(appSettings().values(), false, QDate(2024, 5, 1)));
    const QUrl shown = m_view->url();

    const QPoint at = linkCentre(QStringLiteral("/traynotify"));
    // A negative x means no link matched.
    QVERIFY(at.x() >= 0);
    // Mouse events go to the view's focus proxy, the widget that takes input for the rendered
    // page.
    QWidget* target = m_view->focusProxy();
    QVERIFY(target);
    // The test expects the value recorded here to flip, so it holds whatever the setting started
    // as.
    const bool before = appSettings().values().m_bTrayNotification;
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, 10000);
    QCOMPARE(clicked.first(), QUrl(QStringLiteral("http://tavrolin.invalid/traynotify")));
    QCOMPARE(appSettings().values().m_bTrayNotification, !before);
    // config.ini records the new state as 1 for on and 0 for off.
    QCOMPARE(IniFile(appSettings().values().m_strIniPath).readInt("CONFIG", "TRAYNOTIFICATION", -1), before ? 0 : 1);
    QCOMPARE(context.shown(PageRef::settings()), 1);
    // The view stays on its page: the link is handed on only after the view refused to follow it.
    QCOMPARE(m_view->url(), shown);

    // A link out of the program goes to the shell, not into the view.
    const QPoint web = linkCentre(QStringLiteral("tavrolin.example/"));
    QVERIFY(web.x() >= 0);
    QTest::mouseClick(target, Qt::LeftButton, {}, web);
    QTRY_COMPARE(context.opened.size(), 1);
    QCOMPARE(context.opened.first().host(), QStringLiteral("www.tavrolin.example"));
    QCOMPARE(m_view->url(), shown);
}

void PageViewTest::pagesWearTheSharedStyleAndShowMarkupAsText()
{
    SettingsValues values = appSettings().values();
    // The data folder holds an ampersand and tags, which must show as literal text and make no
    // bold element.
    values.setDataFolder(QStringLiteral("/home/anna/Mail & <b>Co</b>/"), QStringLiteral("HOST"));
    showAndWait(BuildSettingsPage(values, true, QDate(2024, 5, 1)));
    QCOMPARE(evaluate("getComputedStyle(document.querySelector('a.but')).textTransform").toString(),
             QStringLiteral("uppercase"));
    QCOMPARE(evaluate("getComputedStyle(document.querySelector('table.tab')).tableLayout").toString(),
             QStringLiteral("fixed"));
    QVERIFY(evaluate("document.body.innerText").toString().contains(QStringLiteral("/home/anna/Mail & <b>Co</b>/")));
    QCOMPARE(evaluate("document.querySelectorAll('b').length").toInt(), 0);
    // Pages far above the 2 MB that setHtml takes arrive whole.
    const QString row = QStringLiteral("<p>%1</p>\n").arg(QString(1000, QLatin1Char('x')));
    showAndWait(QStringLiteral("<!DOCTYPE html><html><body>") + row.repeated(3000) + QStringLiteral("<p id=\"end\">end</p></body></html>"));
    QCOMPARE(evaluate("document.querySelectorAll('p').length").toInt(), 3001);
    QCOMPARE(evaluate("document.getElementById('end').textContent").toString(), QStringLiteral("end"));
}

TAVROLIN_PAGE_QTEST_MAIN(PageViewTest)
#include "page_view_test.moc"
