/*
 * Switches the console's widgets on or off for one login by walking the rights table, finding the
 * widgets behind each entry and setting their enabled state. The station grid comes last and goes
 * through a method looked up by name at run time. What a console lacks is passed over in silence.
 */
#include "server/people/consolerightsapplier.h"

#include <QGroupBox>
#include <QMetaObject>
#include <QWidget>

namespace {

QList<QWidget *> elementWidgets(QWidget *console, const ConsoleElement &element)
{
    QList<QWidget *> found = console->findChildren<QWidget *>(element.objectName);
    if (!element.frameTitle.isEmpty()) {
        // The caption search takes in the whole widget tree; a frame already found by its
        // objectName is not listed twice.
        for (QGroupBox *frame : console->findChildren<QGroupBox *>()) {
            if (frame->title() == element.frameTitle && !found.contains(frame))
                found.append(frame);
        }
    }
    return found;
}

bool declaresHook(const QObject *target)
{
    if (!target)
        return false;
    // indexOfMethod compares normalized signatures, so the argument list has to stay free of
    // spaces.
    static const QByteArray signature =
        QByteArray(STATION_GRID_RIGHTS_HOOK) + QByteArrayLiteral("(bool,bool)");
    return target->metaObject()->indexOfMethod(signature.constData()) >= 0;
}

void applyStationGridRights(QWidget *console, const ConsoleRights &rights)
{
    QObject *grid = console->findChild<QWidget *>(ConsoleRights::STATION_GRID);
    QObject *target = declaresHook(grid) ? grid : console;
    if (!declaresHook(target))
        return;
    // The direct connection makes the hook run before this call returns.
    QMetaObject::invokeMethod(target, STATION_GRID_RIGHTS_HOOK, Qt::DirectConnection,
                              Q_ARG(bool, rights.stationNameAndAddressEditable()),
                              Q_ARG(bool, rights.stationRowEditing()));
}

} // namespace

void applyConsoleRights(QWidget *console, const ConsoleRights &rights, InventoryUse inventory)
{
    if (!console)
        return;
    for (const ConsoleElement &element : ConsoleRights::elements()) {
        if (!ConsoleRights::governs(element, inventory))
            continue;
        for (QWidget *widget : elementWidgets(console, element))
            widget->setEnabled(rights.enables(element));
    }
    applyStationGridRights(console, rights);
}
