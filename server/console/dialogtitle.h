#pragma once

class QWidget;

namespace kuv {

// Makes a dialog at least as wide as its title needs beside the window manager's icon and
// buttons, so the title is never cut.
void keepTitleWhole(QWidget &dialog);

} // namespace kuv
