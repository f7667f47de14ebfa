#include "server/comms/listenercontrolsinstaller.h"

#include "server/billing/consoletabpreparations.h"
#include "server/comms/listenercontrols.h"
#include "server/comms/remotecommands.h"
#include "server/comms/requesthandler.h"
#include "server/comms/requesthandlerqueue.h"
#include "server/comms/server/listeners.h"
#include "server/core/servercontext.h"
#include "server/core/frmmain.h"
#include "server/stations/stationactions.h"
#include "server/stations/stationoperations.h"
#include "server/web/api/adminapi.h"
#include "server/web/webconsole.h"

#include <QLayout>

InstalledListeners installListenerControls(frmMain &console, ServerContext &context,
                                           StationOperations &operations,
                                           const AdministratorsView &administrators,
                                           ClientChannel &channel)
{
    InstalledListeners installed;
    installed.listeners = new Listeners(context, &console);
    installed.requests = new RequestHandler(context, operations, administrators, &console);
    auto *queue = new RequestHandlerQueue(installed.listeners->request(), *installed.requests,
                                          installed.listeners);
    queue->setSigning(context.signing);
    // The web console answers on the web listener with the same station operations.
    auto *web = new WebConsole(installed.listeners->web(), context, operations, installed.listeners);
    // The web's Transfer is the console's: the same transfer, with the station grid held.
    AdminApiServices admin{context, operations, {}, new RemoteCommands(context, channel, operations, web)};
    if (auto *actions = console.findChild<StationActions *>()) {
        web->stationPage().setTransfer([actions](qint64 sourceId, const QString &target) {
            actions->transferStation(sourceId, target);
        });
        admin.transfer = [actions](qint64 sourceId, const QString &target) {
            return actions->transferStation(sourceId, target);
        };
    }
    // The administration pages and API answer on the same listener.
    web->setAdminApi(new AdminApi(admin, web));
    QObject::connect(installed.requests, &RequestHandler::stationsChanged, &operations,
                     &StationOperations::stationsChanged);

    installed.startFailure = installed.listeners->startWithConsole().value_or(QString());
    QWidget *administration = console.tab(ConsoleTab::Administration);
    if (QLayout *layout = administration->layout())
        layout->addWidget(new ListenerControls(*installed.listeners, administration));

    // Entering the Administration tab shows the request listener's address, entering the
    // Database Configuration tab its count of connections.
    if (auto *preparations = console.findChild<ConsoleTabPreparations *>()) {
        const Server &request = installed.listeners->request();
        preparations->setServerAddressSource([&request] { return request.ServerIP(); });
        preparations->setConnectionCountSource([&request] { return int(request.ConnectionCount()); });
    }
    return installed;
}
