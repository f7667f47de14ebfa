#include "server/console/formbesidegrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kuv {

void layOutFormBesideGrid(QWidget *panel, const QString &title, QLayout *form, QWidget *grid)
{
    auto *box = new QGroupBox(title, panel);
    auto *inside = new QHBoxLayout(box);
    inside->addLayout(form);
    inside->addWidget(grid, 1);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
}

} // namespace kuv
