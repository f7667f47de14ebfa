/*
 * Enables two menu items and connects them to handlers that work on the station selected at the
 * moment of the click. Both handlers do nothing without a selection and pass on errors from the
 * waker through the prompter, so a successful action shows no message here.
 */
#include "server/console/wakemenu.h"

#include "server/comms/stationwaker.h"
#include "server/console/clientlogintab.h"
#include "server/core/prompter.h"
#include "server/stations/stationgridmodel.h"

#include <QAction>
#include <QInputDialog>

namespace kuv {

namespace {

const QString TITLE = QStringLiteral("Wake");

// Gives null when the tab has no such item; connectWakeItems then skips that connection.
QAction *enabledItem(ClientLoginTab &tab, QuickAccessItem item)
{
    QAction *action = tab.menuItem(item);
    if (action)
        action->setEnabled(true);
    return action;
}

void wakeSelected(ClientLoginTab &tab, StationWaker &waker, Prompter &prompter)
{
    const std::optional<PcRow> station = tab.stations().currentStation();
    if (!station)
        return;
    const Result<QList<StationWaker::Outcome>> outcomes = waker.wake({station->pcNo});
    if (!outcomes)
        return prompter.tell(outcomes.error(), TITLE, Prompter::Icon::Exclamation);
    // One station was asked for, so the first outcome is its own; first() needs a successful wake
    // to have returned at least one.
    if (outcomes->first().kind == StationWaker::Outcome::Kind::NoHardwareAddress)
        prompter.tell(station->pcNo.trimmed()
                          + QStringLiteral(" has no hardware address: type it with \"Hardware Address...\"."),
                      TITLE, Prompter::Icon::Exclamation);
}

void askHardwareAddress(ClientLoginTab &tab, StationWaker &waker, Prompter &prompter)
{
    // The row is copied before the dialog opens, so the address goes to the station named in the
    // prompt even if the selection changes meanwhile.
    const std::optional<PcRow> station = tab.stations().currentStation();
    if (!station)
        return;
    bool ok = false;
    const QString typed = QInputDialog::getText(&tab, QStringLiteral("Hardware Address"),
                                                QStringLiteral("Hardware address of ") + station->pcNo.trimmed()
                                                    + QStringLiteral(" (like 00:1a:2b:3c:4d:5e):"),
                                                QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    // The text is passed on as typed, an empty one included; setHardwareAddress decides whether it
    // is acceptable.
    if (const Result<void> set = StationWaker::setHardwareAddress(waker.cafe(), station->pcNo, typed); !set)
        prompter.tell(set.error(), TITLE, Prompter::Icon::Exclamation);
}

} // namespace

// Call this once per tab: a second call would connect the handlers again and run them twice a
// click. The waker is the connections' context object, so they end with it, but the tab and the
// prompter are captured by reference and must live as long as the items can be triggered.
void connectWakeItems(ClientLoginTab &tab, StationWaker &waker, Prompter &prompter)
{
    if (QAction *wake = enabledItem(tab, QuickAccessItem::Wake))
        QObject::connect(wake, &QAction::triggered, &waker,
                         [&tab, &waker, &prompter] { wakeSelected(tab, waker, prompter); });
    if (QAction *address = enabledItem(tab, QuickAccessItem::HardwareAddress))
        QObject::connect(address, &QAction::triggered, &waker,
                         [&tab, &waker, &prompter] { askHardwareAddress(tab, waker, prompter); });
}

} // namespace kuv
