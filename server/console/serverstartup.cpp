#include "server/console/serverstartup.h"

#include "common/clock.h"
#include "common/ctlreg.h"
#include "server/console/administratorspanel.h"
#include "server/console/billinginstaller.h"
#include "server/console/billingtab.h"
#include "server/console/clientlogintab.h"
#include "server/console/clientutilitiesinstaller.h"
#include "server/console/databaseconfigtab.h"
#include "server/console/frmloading.h"
#include "server/console/frmlogin.h"
#include "server/console/frmmain.h"
#include "server/console/listenercontrolsinstaller.h"
#include "server/console/memberspanel.h"
#include "server/console/reportstab.h"
#include "server/console/shiftspanel.h"
#include "server/console/stationactions.h"
#include "server/console/ticketspanel.h"
#include "server/core/activitylog.h"
#include "server/core/databasesettings.h"
#include "server/core/db/serverregistry.h"
#include "server/core/programcaption.h"
#include "server/core/prompter.h"
#include "server/core/soundswitch.h"
#include "server/people/administratorsview.h"
#include "server/people/adminlogin.h"
#include "server/people/membersview.h"
#include "server/people/passwordchange.h"
#include "server/stations/closequestion.h"
#include "server/stations/stationgridmodel.h"
#include "server/stations/stationoperations.h"

#include <QEventLoop>
#include <QTimer>

namespace kuv {

ServerStartup::ServerStartup(const ServerOptions &options, ProgramVersion version,
                             Prompter &prompter, const Clock &clock)
    : m_options(options)
    , m_version(version)
    , m_cafe(options, prompter, clock)
{
}

ServerStartup::~ServerStartup()
{
    // The views go first: they read what the café core holds.
    m_login.reset();
    m_passwordChange.reset();
    m_adminLogin.reset();
    m_console.reset();
}

std::optional<int> ServerStartup::run()
{
    const bool windows = m_options.display == DisplayMode::Windows;
    if (windows) {
        m_loading = std::make_unique<frmLoading>();
        m_loading->show();
    }
    if (const auto exitStatus = m_cafe.claimProgramFolder())
        return exitStatus;
    showLoadingForASecond();
    if (const auto exitStatus = m_cafe.openAndStart())
        return exitStatus;
    loadConsole();
    showCaptions();
    if (windows) {
        m_console->show();
        m_console->hide();
        m_loading->hide();
    }
    handOverToLogin();
    return std::nullopt;
}

// The window paints and events flow before the café is opened. The program's own event loop
// has not started yet and nothing is listening, so no handler can run inside this one.
void ServerStartup::showLoadingForASecond()
{
    QEventLoop loading;
    QTimer::singleShot(LOADING_SHOWN_MS, &loading, &QEventLoop::quit);
    loading.exec();
}

void ServerStartup::loadConsole()
{
    m_console = std::make_unique<frmMain>(context());
    connect(m_console.get(), &frmMain::closeRequested, this, &ServerStartup::onConsoleCloseRequested);
    connect(m_console.get(), &frmMain::logoutRequested, this, &ServerStartup::onConsoleLogout);

    m_console->showSoundSwitch(SoundSwitch::read(*context().registry));
    showDatabaseSettings();
    loadMembers();
    loadLogin();
    m_console->addPanel(ConsoleTab::Reports,
                        new ReportsTab(context(), m_console->tab(ConsoleTab::Reports)));
    m_console->addPanel(ConsoleTab::Reports,
                        new ShiftsPanel(context(), m_console->tab(ConsoleTab::Reports)));
    const InstalledBilling billing = installBilling(*m_console, context());
    prepareStations(billing.tab);
    installListenerControls(*m_console, m_cafe);
    installClientUtilities(*m_console, m_cafe);
    m_console->showTickInterval(m_cafe.tickIntervalMs());
}

void ServerStartup::showDatabaseSettings()
{
    ctlReg &registry = *context().registry;
    m_console->databaseConfigTab()->showSettings(
        OptionalDatabase::Inventory, readDatabaseSettings(registry, OptionalDatabase::Inventory));
    m_console->databaseConfigTab()->showSettings(
        OptionalDatabase::Account, readDatabaseSettings(registry, OptionalDatabase::Account));
}

void ServerStartup::showCaptions()
{
    const QString owner = context().registry->fGetstring(
        ServerRegistry::ROOT, ServerRegistry::WINDOWS_KEY, ServerRegistry::REGISTERED_ORGANIZATION);
    m_console->setOwnerCaption(owner);
    m_console->setProgramCaption(programCaption(m_version.major, m_version.minor, m_version.revision));
}

// The login window and the administrators' part of the console: the administrators grid
// shows the view the login checks passwords against.
void ServerStartup::loadLogin()
{
    ServerContext &context = this->context();
    AdministratorsView &administrators = m_cafe.administrators();
    m_adminLogin = std::make_unique<AdminLogin>(administrators, *context.log, *context.session);
    m_adminLogin->setFailureBudget(context.failures);
    m_passwordChange = std::make_unique<PasswordChange>(administrators, *context.prompter,
                                                        context.log);
    m_login = std::make_unique<frmlogin>(*m_adminLogin);

    QWidget *administration = m_console->tab(ConsoleTab::Administration);
    m_console->addPanel(ConsoleTab::Administration,
                        new AdministratorsPanel(administrators, *m_passwordChange, administration));
    m_console->addPanel(ConsoleTab::Administration, new TicketsPanel(context, administration));
    // Until somebody logs in, the console grants nothing.
    m_console->applyRights(ConsoleRights(AdminRank::Other), inventoryUse());

    connect(m_login.get(), &frmlogin::loginSucceeded, this,
            [this](const QString &userName, const ConsoleRights &rights) {
                m_console->applyRights(rights, inventoryUse());
                onLoginSucceeded(userName);
            });
    connect(m_login.get(), &frmlogin::shutdownRequested, this, &ServerStartup::ShutDown);
}

// The member list on the account connection and its "Account Records" frame, before the
// login's rights are first applied to the console.
void ServerStartup::loadMembers()
{
    auto *members = new MembersView(context().account);
    members->setLog(context().log);
    members->setTicketsDatabase(context().cafe);
    auto *panel = new MembersPanel(*members, *context().prompter, m_console->tab(ConsoleTab::Members));
    members->setParent(panel); // outlives the frame's member box, which shows it
    m_console->addPanel(ConsoleTab::Members, panel);
}

// The Client Login tab shows the station operations and the command socket. A station
// without a rate of its own is charged by what the Billing tab's default rate field holds
// at the time.
void ServerStartup::prepareStations(const BillingTab *billing)
{
    StationOperations &stations = m_cafe.stations();
    if (billing)
        stations.setInputsSource([&stations, billing] {
            ConsoleInputs inputs = stations.sessionInputs();
            inputs.defaultRate = billing->defaultRateText();
            return inputs;
        });
    ClientLoginTab *tab = m_console->clientLoginTab();
    if (!tab)
        return;
    tab->connectChannel(m_cafe.channel());
    tab->stations().showLinks(&m_cafe.links());
    tab->connectOperations(stations);
    // Pause, ping, quick bill, New Client, Quick Start and transfer; the tab owns them.
    new StationActions(*tab, context(), stations);
}

// From here on the login window is in charge: it waits in the tray (or, without a tray,
// with its login window open).
void ServerStartup::handOverToLogin()
{
    m_login->setWindowTitle(m_console->windowTitle());
    m_login->setOwnerCaption(context().registry->fGetstring(
        ServerRegistry::ROOT, ServerRegistry::WINDOWS_KEY, ServerRegistry::REGISTERED_ORGANIZATION));
    if (m_options.display == DisplayMode::Windows)
        m_login->trayiconme();
}

InventoryUse ServerStartup::inventoryUse() const
{
    return m_cafe.context().inventoryInUse ? InventoryUse::InUse : InventoryUse::None;
}

void ServerStartup::onLoginSucceeded(const QString &userName)
{
    m_console->setUserName(userName);
    m_console->setWindowState(Qt::WindowNoState);
    m_console->placeOnScreen();
    m_console->show();
    m_console->raise();
    m_console->activateWindow();
}

void ServerStartup::onConsoleLogout()
{
    ConsoleSession &session = *context().session;
    context().log->LogWindow(QStringLiteral("Logout -> ") + session.userName);
    session.userName = ConsoleSession::NOBODY;
    m_console->setUserName(session.userName);
    // The next operator types his own name: the box is not left holding "SYSTEM".
    m_login->setUserName(QString());
    if (m_options.display == DisplayMode::Windows)
        m_login->trayiconme();
}

void ServerStartup::onConsoleCloseRequested()
{
    if (closeConfirmed(*context().prompter, m_cafe.busyCount(), m_console->windowTitle()))
        ShutDown();
}

void ServerStartup::ShutDown()
{
    m_cafe.ShutDown();
}

} // namespace kuv
