#pragma once

// Waiting on the event loop itself, not by polling it: timers and sockets of the test's own
// thread are served on time while the condition is checked every `checkEveryMs`.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

// Runs the event loop until `condition` holds or `timeoutMs` have passed; whether it holds.
template<typename Condition>
bool runUntil(Condition condition, int timeoutMs, int checkEveryMs = 20)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start(checkEveryMs);
    if (!condition())
        loop.exec();
    return condition();
}
