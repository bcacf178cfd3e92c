/*
 * Checks the geometry MainWindowLayout::forClientSize computes: where the compact threshold lies,
 * and where each band button, separator, page and log rectangle falls for a given client size, all
 * as plain values without a window.
 */
#include "ui/MainWindowLayout.h"

#include <QTest>

class MainWindowLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void compactBelowTheThreshold();
    void placesTheBandPageAndLog();
};

void MainWindowLayoutTest::compactBelowTheThreshold()
{
    QCOMPARE(MainWindowLayout::kCompactWidth, 1167);
    const MainWindowLayout compact = MainWindowLayout::forClientSize({1166, 600});
    QVERIFY(compact.compact);
    QCOMPARE(compact.connections, QRect(0, 0, 60, 60));
    // Compact buttons are 60 wide with a 1-pixel gap, so the fourth starts at 3 × 61 = 183;
    // full-width ones are 230 wide, giving 0, 231, 462 and 693.
    QCOMPARE(compact.settings, QRect(183, 0, 60, 60));
    const MainWindowLayout normal = MainWindowLayout::forClientSize({1167, 600});
    QVERIFY(!normal.compact);
    QCOMPARE(normal.connections, QRect(0, 0, 230, 60));
    QCOMPARE(normal.accounts, QRect(231, 0, 230, 60));
    QCOMPARE(normal.messageLog, QRect(462, 0, 230, 60));
    QCOMPARE(normal.settings, QRect(693, 0, 230, 60));
}

void MainWindowLayoutTest::placesTheBandPageAndLog()
{
    const MainWindowLayout l = MainWindowLayout::forClientSize({1400, 800});
    // The right-hand buttons stack in from the edge: 1400 − 60 = 1340 for exit, then 61 less for
    // each one further left.
    QCOMPARE(l.exit, QRect(1340, 0, 60, 60));
    QCOMPARE(l.help, QRect(1279, 0, 60, 60));
    QCOMPARE(l.timer, QRect(1218, 0, 60, 60));
    QCOMPARE(l.runStop, QRect(1157, 0, 60, 60));
    // Below the 60-high band and its 1-pixel gap, the page runs from 61 to 650; the log runs from
    // 651 to the bottom, 800 − 651 = 149 high.
    QCOMPARE(l.page, QRect(0, 61, 1400, 589));
    QCOMPARE(l.log, QRect(0, 651, 1400, 149));
    QCOMPARE(l.bandBottom, 60);
    QCOMPARE(l.logTop, 650);
    // Right of each menu button, before the run place, right of run, timer and help.
    QCOMPARE(l.separators, (QList<int>{230, 461, 692, 923, 1156, 1217, 1278, 1339}));
}

// No GUI application is needed, since only computed rectangles and numbers are compared.
QTEST_GUILESS_MAIN(MainWindowLayoutTest)
#include "main_window_layout_test.moc"
