#pragma once

// The layout of the console's settings panels: a titled box filling the panel, its form on
// the left and its grid taking the rest of the width.

class QLayout;
class QString;
class QWidget;

namespace kuv {

void layOutFormBesideGrid(QWidget *panel, const QString &title, QLayout *form, QWidget *grid);

} // namespace kuv
