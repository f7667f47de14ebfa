#include "server/core/windowplacement.h"

namespace kuv {

QRect openingGeometry(const QRect &stored, QSize preferred, const QRect &available)
{
    // A place whose corner is on the screen can be reached and moved by its title bar.
    if (stored.isValid() && available.contains(stored.topLeft()))
        return stored;
    const QSize size = preferred.boundedTo(available.size());
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    return placed;
}

} // namespace kuv
