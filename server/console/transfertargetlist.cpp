/*
 * Refreshes the drop-down's names without losing the choice, and gates its opening on a callback
 * that runs first and may call setStations.
 */
#include "server/console/transfertargetlist.h"

namespace kuv {

TransferTargetList::TransferTargetList(QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(OBJECT_NAME);
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void TransferTargetList::setOpenCheck(OpenCheck check)
{
    m_openCheck = std::move(check);
}

void TransferTargetList::setStations(const QStringList &names)
{
    const QString chosen = currentText();
    clear();
    addItems(names);
    // addItems selects the first name by itself; a choice that is gone gives -1 here, so no other
    // station is picked silently.
    setCurrentIndex(names.indexOf(chosen));
}

void TransferTargetList::showPopup()
{
    if (m_openCheck && !m_openCheck())
        return;
    QComboBox::showPopup();
}

} // namespace kuv
