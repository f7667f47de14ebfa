#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

namespace kuv {

// Where a window opens: the size and place it was left at, cut down to the screen's free
// area and moved into it (a panel or a smaller screen since then leaves no part of it, its
// title bar least of all, out of reach); otherwise its preferred size, cut down to that area
// and centred on it.
QRect openingGeometry(const QRect &stored, QSize preferred, const QRect &available);

} // namespace kuv
