#include "server/console/dialogtitle.h"

#include <QFontMetrics>
#include <QWidget>

namespace kuv {

namespace {

// A window manager's title bar holds an icon and three buttons beside the title; a bold
// title font is about a tenth wider than the dialog's own.
constexpr int TITLE_BAR_EXTRAS = 160;
constexpr int BOLD_WIDENING_PERCENT = 110;

} // namespace

void keepTitleWhole(QWidget &dialog)
{
    const int title = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle());
    const int needed = title * BOLD_WIDENING_PERCENT / 100 + TITLE_BAR_EXTRAS;
    if (dialog.minimumWidth() < needed)
        dialog.setMinimumWidth(needed);
}

} // namespace kuv
