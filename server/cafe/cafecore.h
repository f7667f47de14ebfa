#pragma once

#include "server/core/servercontext.h"
#include "server/core/serveroptions.h"
#include "server/core/startuperror.h"

#include <QObject>

#include <memory>
#include <optional>

class Clock;
class QTimer;
class SingleInstance;
class ctlReg;
class getvarini;

namespace kuv {

class ActivityLog;
class AdministratorsView;
class Announcer;
class ChannelStationSender;
class ClientChannel;
class FailureBudget;
class Listeners;
class MemberPresence;
class ProgramLists;
class Prompter;
class RemoteCommands;
class RequestHandler;
class SecuritySettings;
class StationCalls;
class StationLinks;
class StationOperations;
class StationReports;
class StationWaker;
class StationSigning;
class StatusText;
class TickTimer;
class WebConsole;

// The café without a window: its databases and settings, the tick, the command socket, the
// station operations, the listeners that answer the stations and the browsers, and the
// remote commands. `kuv --headless` runs it alone; the console program puts its views on it.
class CafeCore : public QObject
{
    Q_OBJECT
public:
    CafeCore(const ServerOptions &options, Prompter &prompter, const Clock &clock);
    ~CafeCore() override;

    // Reads var.ini and takes the program folder's single-copy lock, then opens the café
    // and starts every service. Each returns an exit status when the start ended the program
    // instead (after telling the administrator why); start() is the two in a row.
    std::optional<int> claimProgramFolder();
    std::optional<int> openAndStart();
    std::optional<int> start();

    ServerContext &context() { return m_context; }
    const ServerContext &context() const { return m_context; }
    const ServerOptions &options() const { return m_options; }
    StationOperations &stations() { return *m_stations; }
    ClientChannel &channel() { return *m_channel; }
    ChannelStationSender &stationSender() { return *m_stationSender; }
    AdministratorsView &administrators() { return *m_administrators; }
    Listeners &listeners() { return *m_listeners; }
    RequestHandler &requests() { return *m_requests; }
    WebConsole &webConsole() { return *m_web; }
    RemoteCommands &remoteCommands() { return *m_remoteCommands; }
    SecuritySettings &securitySettings() { return *m_securitySettings; }
    ProgramLists &programLists() { return *m_programLists; }
    // What the server hears from each station: its link and what it shows.
    StationLinks &links() { return *m_links; }
    StationWaker &waker() { return *m_waker; }
    int tickIntervalMs() const { return m_tickIntervalMs; }
    // Stations in use plus member logins being served: what a close must ask about.
    int busyCount() const;

    // Stops the tick and ends the program; the stations keep what their rows hold.
    void ShutDown();

private:
    bool refuseSecondCopy();
    std::optional<StartupError> openCafeDatabase();
    std::optional<StartupError> startServices();
    void openOptionalDatabases();
    void startMemberPresence();
    void prepareCommandSocket();
    bool allowsUnsigned(const QString &stationIp) const;
    std::optional<StartupError> startListeners();
    void secureWebConsole();
    std::optional<StartupError> startTick();

    ServerOptions m_options;
    ServerContext m_context;
    std::unique_ptr<ctlReg> m_registry;
    std::unique_ptr<getvarini> m_varIni;
    std::unique_ptr<ActivityLog> m_log;
    std::unique_ptr<Announcer> m_announcer;
    std::unique_ptr<StatusText> m_status;
    std::unique_ptr<TickTimer> m_tick;
    std::unique_ptr<StationCalls> m_calls;
    std::unique_ptr<StationSigning> m_signing;
    std::unique_ptr<FailureBudget> m_failures;
    std::unique_ptr<SingleInstance> m_singleInstance;
    ConsoleSession m_session;
    std::unique_ptr<AdministratorsView> m_administrators;
    std::unique_ptr<ClientChannel> m_channel;
    std::unique_ptr<ChannelStationSender> m_stationSender;
    std::unique_ptr<StationLinks> m_links;
    std::unique_ptr<StationReports> m_reports;
    std::unique_ptr<StationWaker> m_waker;
    std::unique_ptr<MemberPresence> m_presence;
    QTimer *m_presenceHeartbeat = nullptr;
    std::unique_ptr<StationOperations> m_stations;
    std::unique_ptr<RemoteCommands> m_remoteCommands;
    std::unique_ptr<SecuritySettings> m_securitySettings;
    std::unique_ptr<ProgramLists> m_programLists;
    // Owned through Qt parents below the listeners.
    Listeners *m_listeners = nullptr;
    RequestHandler *m_requests = nullptr;
    WebConsole *m_web = nullptr;
    int m_tickIntervalMs = 0;
};

} // namespace kuv
