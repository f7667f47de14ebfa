#pragma once

#include "server/cafe/cafecore.h"
#include "server/core/consolerights.h"
#include "server/core/servercontext.h"
#include "server/core/serveroptions.h"

#include <QObject>

#include <memory>
#include <optional>

class Clock;

namespace kuv {

class AdminLogin;
class BillingTab;
class ChannelStationSender;
class ClientChannel;
class PasswordChange;
class Prompter;
class StationOperations;
class frmLoading;
class frmMain;
class frmlogin;

// The program's version, given by the build.
struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// Brings the console up: starts the café core, puts the console's views on it and hands
// over to the login. Owns everything it made for the rest of the run.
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

    CafeCore &cafe() { return m_cafe; }
    ServerContext &context() { return m_cafe.context(); }
    frmMain *console() const { return m_console.get(); }
    frmlogin *loginWindow() const { return m_login.get(); }
    // The command socket, and the station operations' way to the stations through it.
    ClientChannel *channel() { return &m_cafe.channel(); }
    ChannelStationSender *stationSender() { return &m_cafe.stationSender(); }
    StationOperations *stationOperations() { return &m_cafe.stations(); }

    // Stops the tick and ends the program; the stations keep what their rows hold.
    void ShutDown();

private:
    static constexpr int LOADING_SHOWN_MS = 1000;

    static void showLoadingForASecond();
    void loadConsole();
    void showDatabaseSettings();
    void showCaptions();
    void loadLogin();
    void loadMembers();
    void prepareStations(const BillingTab *billing);
    void handOverToLogin();
    void onLoginSucceeded(const QString &userName);
    InventoryUse inventoryUse() const;
    // "Log &Out": the session ends and the login window (or the tray) takes over.
    void onConsoleLogout();
    // "Close" or the title bar's X: asks first while stations are in use or being served.
    void onConsoleCloseRequested();

    ServerOptions m_options;
    ProgramVersion m_version;
    CafeCore m_cafe;
    std::unique_ptr<frmLoading> m_loading;
    std::unique_ptr<frmMain> m_console;
    std::unique_ptr<AdminLogin> m_adminLogin;
    std::unique_ptr<PasswordChange> m_passwordChange;
    std::unique_ptr<frmlogin> m_login;
};

} // namespace kuv
