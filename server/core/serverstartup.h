#pragma once

#include "server/core/servercontext.h"
#include "server/core/serveroptions.h"
#include "server/core/startuperror.h"
#include "server/people/consolerights.h"

#include <QObject>

#include <memory>
#include <optional>

class ActivityLog;
class AdminLogin;
class AdministratorsView;
class BillingTab;
class ChannelStationSender;
class ClientChannel;
class StationSigning;
class StationOperations;
class Announcer;
class PasswordChange;
class Clock;
class Prompter;
class Server;
class SingleInstance;
class StatusText;
class TickTimer;
class frmLoading;
class frmMain;
class frmlogin;
class ctlReg;
class getvarini;

// The program's version, given by the build.
struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// Brings the server up: refuses a second copy, opens the café database, loads the console
// with its databases and services, and hands over to the login. Owns everything it made
// for the rest of the run.
class ServerStartup : public QObject
{
    Q_OBJECT
public:
    ServerStartup(const ServerOptions &options, ProgramVersion version, Prompter &prompter,
                  const Clock &clock);
    ~ServerStartup() override;

    // Runs the start-up to the hand-over. Returns an exit status when the start-up ended the
    // program instead.
    std::optional<int> run();

    ServerContext &context() { return m_context; }
    frmMain *console() const { return m_console.get(); }
    frmlogin *loginWindow() const { return m_login.get(); }
    // The command socket, and the station operations' way to the stations through it.
    ClientChannel *channel() const { return m_channel.get(); }
    ChannelStationSender *stationSender() const { return m_stationSender.get(); }
    StationOperations *stationOperations() const { return m_stations.get(); }

    // Stops the tick and ends the program; the stations keep what their rows hold.
    void ShutDown();

private:
    bool refuseSecondCopy();
    std::optional<StartupError> openCafeDatabase();
    std::optional<StartupError> loadConsole();
    void consoleStartDatabases();
    std::optional<StartupError> consoleStartTick();
    void showCaptions();
    void loadLogin();
    void loadMembers();
    void prepareCommandSocket();
    void prepareStations(const BillingTab *billing);
    void handOverToLogin();
    void onLoginSucceeded(const QString &userName);
    InventoryUse inventoryUse() const;
    void onConsoleMinimised();
    // "Close" or the title bar's X: asks first while stations are in use or being served.
    void onConsoleCloseRequested();

    ServerOptions m_options;
    ProgramVersion m_version;
    ServerContext m_context;
    std::unique_ptr<ctlReg> m_registry;
    std::unique_ptr<getvarini> m_varIni;
    std::unique_ptr<ActivityLog> m_log;
    std::unique_ptr<Announcer> m_announcer;
    std::unique_ptr<StatusText> m_status;
    std::unique_ptr<TickTimer> m_tick;
    std::unique_ptr<StationCalls> m_calls;
    std::unique_ptr<SingleInstance> m_singleInstance;
    ConsoleSession m_session;
    std::unique_ptr<frmLoading> m_loading;
    std::unique_ptr<frmMain> m_console;
    std::unique_ptr<AdministratorsView> m_administrators;
    std::unique_ptr<AdminLogin> m_adminLogin;
    std::unique_ptr<PasswordChange> m_passwordChange;
    std::unique_ptr<frmlogin> m_login;
    std::unique_ptr<StationSigning> m_signing;
    std::unique_ptr<ClientChannel> m_channel;
    std::unique_ptr<ChannelStationSender> m_stationSender;
    std::unique_ptr<StationOperations> m_stations;
    // The request listener, owned by the console: its connections are member logins served.
    const Server *m_requestListener = nullptr;
};
