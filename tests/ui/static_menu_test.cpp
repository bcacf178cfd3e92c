/*
 * Exercises CStaticMenu as a button. Its look follows enter and leave events and turns to Current
 * when disabled, but only if the disabled look is switched on. Mouse clicks and the space key emit
 * clicked only while it is enabled. The grabbed image is checked for dark caption pixels to the
 * right of the icon area.
 */
#include "ui/CStaticMenu.h"

#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

class StaticMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void looksFollowHoverAndDisabling();
    void isAButtonForMouseAndKeyboard();
    void captionIsDrawnRightOfTheIcon();
};

namespace {

// QRect edges are inclusive, so QRect(70, 10, 150, 40) scans x 70..219 and y 10..49; a gray value
// below 100 on the 0..255 scale counts, and the scan stops at the first match.
bool hasDarkPixelIn(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

}  // namespace

void StaticMenuTest::looksFollowHoverAndDisabling()
{
    CStaticMenu menu(QStringLiteral("connections"), {230, 60});
    menu.setUsesDisabledLook(true);
    QCOMPARE(menu.look(), CStaticMenu::Look::Normal);
    // The event goes straight to the widget, so no real pointer movement is needed.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&menu, &enter);
    QCOMPARE(menu.look(), CStaticMenu::Look::Hover);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&menu, &leave);
    QCOMPARE(menu.look(), CStaticMenu::Look::Normal);
    menu.setEnabled(false);
    QCOMPARE(menu.look(), CStaticMenu::Look::Current);

    // A button without the current-page look keeps its normal look when disabled.
    CStaticMenu icon(QStringLiteral("run"), {60, 60});
    icon.setEnabled(false);
    QCOMPARE(icon.look(), CStaticMenu::Look::Normal);
}

void StaticMenuTest::isAButtonForMouseAndKeyboard()
{
    CStaticMenu menu(QStringLiteral("accounts"), {230, 60});
    QCOMPARE(menu.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(menu.focusPolicy() & Qt::TabFocus);
    QSignalSpy clicked(&menu, &QAbstractButton::clicked);
    menu.show();
    // The widget must be shown before synthetic clicks reach it; (20, 20) lies inside the 230×60
    // area.
    QTest::mouseClick(&menu, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicked.count(), 1);
    menu.setFocus();
    QTest::keyClick(&menu, Qt::Key_Space);
    QCOMPARE(clicked.count(), 2);
    menu.setEnabled(false);
    // A disabled button must not add a third click.
    QTest::mouseClick(&menu, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicked.count(), 2);
}

void StaticMenuTest::captionIsDrawnRightOfTheIcon()
{
    CStaticMenu menu(QStringLiteral("settings"), {230, 60});
    menu.SetMenuText(QStringLiteral("Settings"));
    menu.resize(230, 60);
    const QImage wide = menu.grab().toImage();
    QVERIFY(hasDarkPixelIn(wide, QRect(70, 10, 150, 40)));
    // In the compact band only the icon part shows: the caption starts beyond the narrow button.
    menu.resize(60, 60);
    // The grab is in device pixels, so its width equals 60 times the pixel ratio.
    QCOMPARE(menu.grab().width(), 60 * int(menu.devicePixelRatio()));
    menu.setCaptionPixels(10);
    const QImage small = [&] { menu.resize(230, 60); return menu.grab().toImage(); }();
    // After setCaptionPixels(10) and widening back to 230, dark pixels must appear in x 62..121, y
    // 20..39, just right of the 60-pixel icon part.
    QVERIFY(hasDarkPixelIn(small, QRect(62, 20, 60, 20)));
}

QTEST_MAIN(StaticMenuTest)
#include "static_menu_test.moc"
