#include "server/core/hashworkers.h"

#include <QThread>

namespace kuv {

QThreadPool &HashWorkers::pool()
{
    static QThreadPool *workers = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
        // A worker stays for the next login rather than being made anew each time.
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *workers;
}

} // namespace kuv
