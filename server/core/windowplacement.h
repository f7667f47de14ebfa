#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

namespace kuv {

// Where a window opens: the size and place it was left at, while its top left corner still
// lies on the screen's free area; otherwise its preferred size, cut down to that area and
// centred on it.
QRect openingGeometry(const QRect &stored, QSize preferred, const QRect &available);

} // namespace kuv
