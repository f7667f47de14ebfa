/*
 * Reopens a window where it was left while its top-left corner is still inside the free area, and
 * otherwise centres it.
 */
#include "server/core/windowplacement.h"

namespace kuv {

QRect openingGeometry(const QRect &stored, QSize preferred, const QRect &available)
{
    if (stored.isValid() && available.contains(stored.topLeft())) {
        QRect kept(stored.topLeft(), stored.size().boundedTo(available.size()));
        // With right edge 1919, 400 pixels starting at 1800 slide to 1520.
        kept.moveRight(qMin(kept.right(), available.right()));
        kept.moveBottom(qMin(kept.bottom(), available.bottom()));
        return kept;
    }
    const QSize size = preferred.boundedTo(available.size());
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    return placed;
}

} // namespace kuv
