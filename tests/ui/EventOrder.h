#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QTimer>

// Waits that end on an event known to come after the one a test wants to rule out, so that a check after
// them holds on a slow machine as on a fast one.

// Returns once every event posted to this thread before the call has been handled (events are handled in
// the order they were posted), deferred deletes included; false when that took longer than timeoutMs.
inline bool postedEventsHandled(int timeoutMs = 10000)
{
    QObject marker;
    bool reached = false;
    QMetaObject::invokeMethod(&marker, [&reached] { reached = true; }, Qt::QueuedConnection);
    const bool handled = QTest::qWaitFor([&reached] { return reached; }, timeoutMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return handled;
}

// Returns once a precise timer of ms started now has fired; false when it had not after timeoutMs more.
// Timers fire in the order they fall due, so every timer of a shorter interval that ran before the call,
// coarse (at most 5 % late) or precise, has fired by then, again and again if it repeats.
inline bool shorterTimersFired(int ms, int timeoutMs = 10000)
{
    QObject context;
    bool fired = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, &context, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; }, ms + timeoutMs);
}
