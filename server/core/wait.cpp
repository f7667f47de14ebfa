/*
 * Waits in a nested event loop until a timer quits it, so state the caller relies on may have
 * changed when the wait returns.
 */
#include "server/core/wait.h"

#include "server/core/statustext.h"

#include <QEventLoop>
#include <QTimer>

namespace kuv {

void WaitSeconds(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(qRound(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

void Delay(StatusText &status, double seconds, const QString &message)
{
    status.setText(message);
    WaitSeconds(seconds);
    status.clear();
}

} // namespace kuv
