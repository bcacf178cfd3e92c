/*
 * Table-driven check of RunTimer::decide, which takes an interval in minutes, the last run's end
 * and the current time in seconds, and whether a run is active. It returns whether to start a run,
 * plus restartFrom, which is -1 in every row except the one where the clock went back.
 */
#include "ui/RunTimer.h"

#include <QTest>

class RunTimerTest : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
};

void RunTimerTest::decide_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<qint64>("lastRunEnd");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<qint64>("restartFrom");

    // 10 h × 3600 + 30 s = 36030 seconds counted from midnight.
    const qint64 tenThirty = 36030;  // a run ended at 10:00:30
    QTest::newRow("five minutes not yet passed") << 5 << tenThirty << tenThirty + 299 << false << false << qint64(-1);
    // Five minutes are 300 s, so the bound is inclusive: +299 waits, +300 starts.
    QTest::newRow("five minutes passed to the second") << 5 << tenThirty << tenThirty + 300 << false << true << qint64(-1);
    QTest::newRow("long past") << 5 << tenThirty << tenThirty + 86400 << false << true << qint64(-1);
    QTest::newRow("never while a run is active") << 5 << tenThirty << tenThirty + 3600 << true << false << qint64(-1);
    QTest::newRow("never with interval 0") << 0 << tenThirty << tenThirty + 3600 << false << false << qint64(-1);
    QTest::newRow("negative interval counts as off") << -5 << tenThirty << tenThirty + 3600 << false << false << qint64(-1);
    // When now lies before the last end, no run starts and restartFrom carries now, so the waiting
    // is counted again from the current time.
    QTest::newRow("clock went back restarts the count") << 5 << tenThirty << tenThirty - 3600 << false << false
                                                        << tenThirty - 3600;
    // 525600 minutes × 60 = 31536000 s, reached exactly from a last end of 0, so a run starts.
    QTest::newRow("a year-long interval in 64 bits") << 525600 << qint64(0) << qint64(525600) * 60 << false << true
                                                     << qint64(-1);
}

void RunTimerTest::decide()
{
    QFETCH(int, interval);
    QFETCH(qint64, lastRunEnd);
    QFETCH(qint64, now);
    QFETCH(bool, running);
    QFETCH(bool, starts);
    QFETCH(qint64, restartFrom);
    const RunTimer::Decision decision = RunTimer::decide(interval, lastRunEnd, now, running);
    QCOMPARE(decision.start, starts);
    QCOMPARE(decision.restartFrom, restartFrom);
}

QTEST_GUILESS_MAIN(RunTimerTest)
#include "run_timer_test.moc"
