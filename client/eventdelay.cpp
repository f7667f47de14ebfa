#include "eventdelay.h"

#include <QEventLoop>
#include <QTimer>

namespace kuvclient {

void waitHandlingEvents(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace kuvclient
