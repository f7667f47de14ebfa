#pragma once

#include <QString>

class AdministratorsView;
class ClientChannel;
class Listeners;
class RequestHandler;
class StationOperations;
class frmMain;
struct ServerContext;

// What the installation leaves for the rest of the console: the listeners (for the
// Administration tab's address box and the count of connected stations) and the handler of
// the stations' requests.
struct InstalledListeners {
    Listeners *listeners = nullptr;
    RequestHandler *requests = nullptr;
    // Which listeners could not start, and why; empty when all three listen.
    QString startFailure;
};

// The console start of the listeners: the request, file and web console listeners start on
// the ServerIP setting (or the machine's primary address), their controls go on the
// Administration tab, and the stations' requests are answered with the station operations;
// what the requests change in the station rows shows wherever the operations' changes do.
// The tab preparations, when the console has them, show the request listener's address and
// connection count. Everything installed belongs to the console.
InstalledListeners installListenerControls(frmMain &console, ServerContext &context,
                                           StationOperations &operations,
                                           const AdministratorsView &administrators,
                                           ClientChannel &channel);
