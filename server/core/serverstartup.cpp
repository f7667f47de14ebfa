/*
 * Builds the running server step by step and takes it down again. The constructor makes the
 * services and puts plain pointers to them in the shared context; run() then opens the databases,
 * builds the console around that context and wires stations, sockets and login to it. A step that
 * can fail returns a StartupError, and the first one skips the rest. Once run() has returned no
 * status, signals drive the object: a login shows the console, minimising it logs the user out,
 * and closing it may end the program.
 */
#include "server/core/serverstartup.h"

#include "common/clock.h"
#include "common/ctlreg.h"
#include "common/getvarini.h"
#include "common/programfolder.h"
#include "common/singleinstance.h"
#include "server/billing/billinginstaller.h"
#include "server/billing/billingtab.h"
#include "server/comms/channelstationsender.h"
#include "server/comms/clientchannel.h"
#include "server/comms/clientutilitiesinstaller.h"
#include "server/comms/listeneraddress.h"
#include "server/comms/listenercontrolsinstaller.h"
#include "server/comms/server/listeners.h"
#include "server/comms/server/server.h"
#include "server/core/activitylog.h"
#include "server/core/announcer.h"
#include "server/core/cafewritecheck.h"
#include "server/core/databaseconfigtab.h"
#include "server/core/databasesettings.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/cafedatabaselocator.h"
#include "server/core/db/cafedatabaseopener.h"
#include "server/core/frmloading.h"
#include "server/core/frmmain.h"
#include "server/core/optionaldatabases.h"
#include "server/core/programcaption.h"
#include "server/core/prompter.h"
#include "server/core/serverregistry.h"
#include "server/comms/stationsigning.h"
#include "server/core/globalvariables.h"
#include "server/core/soundswitch.h"
#include "server/core/stationcalls.h"
#include "server/core/statustext.h"
#include "server/core/tickinterval.h"
#include "server/core/ticktimer.h"
#include "server/core/wait.h"
#include "server/people/administratorspanel.h"
#include "server/people/administratorsview.h"
#include "server/people/adminlogin.h"
#include "server/people/autorun.h"
#include "server/people/consolerightsapplier.h"
#include "server/people/frmlogin.h"
#include "server/tickets/ticketspanel.h"
#include "server/people/memberspanel.h"
#include "server/people/membersview.h"
#include "server/people/passwordchange.h"
#include "server/reports/reportstab.h"
#include "server/stations/clientlogintab.h"
#include "server/stations/closequestion.h"
#include "server/stations/stationactions.h"
#include "server/stations/stationoperations.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QLayout>

namespace {

// The connection is opened under this name and closed by it in the destructor, so both must use
// the same constant.
const QString CAFE_CONNECTION_NAME = QStringLiteral("kuv-cafe");
constexpr int EXIT_STARTUP_FAILED = 1;

} // namespace

// Keeps pointers to `prompter` and `clock` without owning them, so both must outlive this object.
// The context's database handles stay invalid until run() opens them.
ServerStartup::ServerStartup(const ServerOptions &options, ProgramVersion version,
                             Prompter &prompter, const Clock &clock)
    : m_options(options)
    , m_version(version)
    , m_registry(std::make_unique<ctlReg>(ctlReg::defaultFilePath(options.programFolder)))
    , m_varIni(std::make_unique<getvarini>())
    , m_log(std::make_unique<ActivityLog>(clock))
    , m_announcer(std::make_unique<Announcer>(makeSpeechVoice()))
    , m_status(std::make_unique<StatusText>())
    , m_tick(std::make_unique<TickTimer>())
    , m_calls(std::make_unique<StationCalls>(clock))
{
    m_context.programFolder = options.programFolder;
    m_context.clock = &clock;
    m_context.prompter = &prompter;
    m_context.log = m_log.get();
    m_context.announcer = m_announcer.get();
    m_context.status = m_status.get();
    m_context.tick = m_tick.get();
    m_context.registry = m_registry.get();
    m_context.varIni = m_varIni.get();
    m_context.session = &m_session;
    // The café key is read from the registry here, once, so a key made later is taken up at the
    // next start. The two functions capture `this` and look up the café connection and the log
    // when they are called, because the café database is not open yet.
    m_signing = std::make_unique<StationSigning>(
        CafeKey::fromRegistry(*m_registry, CafeKey::SERVER_KEY_PATH), clock,
        [this] {
            // Only the value 1, with any spaces around it trimmed, allows unsigned messages. A
            // missing variable becomes an empty string and counts as no.
            return GlobalVariables::read(m_context.cafe, StationSigning::ALLOW_UNSIGNED_VARIABLE)
                       .value_or(QString()).trimmed() == QLatin1String("1");
        },
        [this](const QString &line) { m_log->LogWindow(line); });
    m_context.signing = m_signing.get();
    m_context.calls = m_calls.get();
}

ServerStartup::~ServerStartup()
{
    // Everything that reads the databases goes first, so the connections can be given up.
    m_login.reset();
    m_passwordChange.reset();
    m_adminLogin.reset();
    m_console.reset();
    // Goes after the console, whose administrators panel holds a reference to this view.
    m_administrators.reset();
    // The names must be read before the handles are cleared below, since an empty handle no longer
    // knows its connection. An account or inventory handle under another name is not a connection
    // of its own and is not closed separately.
    const bool ownAccount = m_context.account.connectionName() == ACCOUNT_CONNECTION_NAME;
    const bool ownInventory = m_context.inventory.connectionName() == INVENTORY_CONNECTION_NAME;
    // Qt expects no handle to a connection to be left when it is removed, so the context lets go
    // of its copies before the closing starts.
    m_context.cafe = m_context.account = m_context.inventory = QSqlDatabase();
    closeDatabase(CAFE_CONNECTION_NAME);
    if (ownAccount)
        closeDatabase(ACCOUNT_CONNECTION_NAME);
    if (ownInventory)
        closeDatabase(INVENTORY_CONNECTION_NAME);
}

// An empty result means the server is up and the caller can enter the event loop; a number is the
// exit status of a start-up that ended early.
std::optional<int> ServerStartup::run()
{
    const bool windows = m_options.display == DisplayMode::Windows;
    if (windows) {
        m_loading = std::make_unique<frmLoading>();
        m_loading->show();
    }
    m_varIni->ReadFile(QDir(m_options.programFolder).filePath(QStringLiteral("var.ini")));

    // Comes before any database is opened, so a refused copy leaves the café's data untouched.
    if (refuseSecondCopy())
        return EXIT_STARTUP_FAILED;
    WaitSeconds(1);

    std::optional<StartupError> error = openCafeDatabase();
    // Each step runs only while `error` is empty: a café database that opens but fails the write
    // check stops the start before the console is built.
    if (!error)
        error = checkCafeWritable(m_context.cafe);
    if (!error)
        error = loadConsole();
    if (error) {
        if (error->source.isEmpty())
            return EXIT_STARTUP_FAILED; // the locator has told the administrator already
        m_context.prompter->tell(error->message(), StartupError::TITLE, Prompter::Icon::Critical);
        return EXIT_STARTUP_FAILED;
    }

    showCaptions();
    if (windows) {
        // Leaves the console hidden: it appears to the user only when onLoginSucceeded() shows it.
        m_console->show();
        m_console->hide();
        m_loading->hide();
    }
    handOverToLogin();
    return std::nullopt;
}

// True means the start must end, and the person has been told why. A failed acquire() has two
// causes, told apart by error(): a text means the lock itself could not be made, an empty one
// means another copy holds it.
bool ServerStartup::refuseSecondCopy()
{
    // Kept in a member and not a local, because the lock has to last as long as the server runs.
    m_singleInstance = std::make_unique<SingleInstance>(m_options.programFolder);
    if (m_singleInstance->acquire())
        return false;
    if (!m_singleInstance->error().isEmpty()) {
        // Without its lock the server cannot tell whether another copy runs on the folder.
        m_context.prompter->tell(StartupError{QStringLiteral("Single-copy lock"),
                                              m_singleInstance->error() + QStringLiteral(". ")}
                                     .message(),
                                 StartupError::TITLE, Prompter::Icon::Critical);
        return true;
    }
    m_context.prompter->tell(QStringLiteral("The program is already running!"));
    return true;
}

std::optional<StartupError> ServerStartup::openCafeDatabase()
{
    const auto path = locateCafeDatabase(*m_varIni, m_options.programFolder, developmentFolder(),
                                         *m_context.prompter);
    // An error with an empty source makes run() end with the failure status but without a second
    // message box.
    if (!path)
        return StartupError{};
    QString error;
    // The leading :: picks the free function; without it the name would find this class's own
    // method, which takes no arguments.
    m_context.cafe = ::openCafeDatabase(CAFE_CONNECTION_NAME, *path, m_options.programFolder,
                                        &error);
    if (!m_context.cafe.isValid() || !m_context.cafe.isOpen())
        return StartupError{QStringLiteral("Café database"), error};
    return std::nullopt;
}

// The order of the steps matters. The databases come before the members and the login, which are
// given their connections; the login makes the administrators view and the command socket makes
// the channel, both of which the listeners need; the stations need the sender made with the
// channel. The tick starts last, when everything it drives is in place.
std::optional<StartupError> ServerStartup::loadConsole()
{
    m_console = std::make_unique<frmMain>(m_context);
    connect(m_console.get(), &frmMain::closeRequested, this, &ServerStartup::onConsoleCloseRequested);
    connect(m_console.get(), &frmMain::minimised, this, &ServerStartup::onConsoleMinimised);

    m_console->showSoundSwitch(SoundSwitch::read(*m_registry));
    consoleStartDatabases();
    loadMembers();
    loadLogin();
    m_console->tab(ConsoleTab::Reports)->layout()->addWidget(new ReportsTab(m_context));
    const InstalledBilling billing = installBilling(*m_console, m_context);
    prepareCommandSocket();
    prepareStations(billing.tab);
    const InstalledListeners listeners =
        installListenerControls(*m_console, m_context, *m_stations, *m_administrators,
                                *m_channel);
    // A server that cannot listen would run half: counting time for stations it cannot hear,
    // perhaps beside another copy that holds the ports. It says so and ends instead.
    if (!listeners.startFailure.isEmpty())
        return StartupError{QStringLiteral("Listeners"),
                            QStringLiteral("cannot listen on ") + listeners.startFailure
                                + QStringLiteral(". ")};
    // Stays null when no listeners were made; onConsoleCloseRequested() then counts no
    // connections.
    if (listeners.listeners)
        m_requestListener = &listeners.listeners->request();
    installClientUtilities(*m_console, m_context, *m_channel, *m_stations);
    return consoleStartTick();
}

// Needs the café connection open, as both openers are given it. Trouble with these two databases
// goes to the prompter and does not end the start-up, unlike trouble with the café database. The
// in-use flag must be set before loadLogin() applies the first console rights, which depend on it.
void ServerStartup::consoleStartDatabases()
{
    const DatabaseSettings inventory = readDatabaseSettings(*m_registry, OptionalDatabase::Inventory);
    const OpenedDatabase openedInventory = openInventoryDatabase(inventory, m_context.cafe,
                                                                 *m_context.prompter);
    m_context.inventory = openedInventory.connection;
    m_context.inventoryInUse = inventoryInUse(openedInventory);

    const DatabaseSettings account = readDatabaseSettings(*m_registry, OptionalDatabase::Account);
    m_context.account = openAccountDatabase(account, m_context.cafe, *m_context.prompter).connection;

    // The tab shows what the registry holds, whether or not the database could be opened with it.
    m_console->databaseConfigTab()->showSettings(OptionalDatabase::Inventory, inventory);
    m_console->databaseConfigTab()->showSettings(OptionalDatabase::Account, account);
}

std::optional<StartupError> ServerStartup::consoleStartTick()
{
    QString error;
    const auto interval = TickInterval::bootstrap(m_context.cafe, &error);
    if (!interval)
        return StartupError{QStringLiteral("Global variables"), error};
    // Set before the station check below, which switches the tick on and so needs the interval in
    // place. A café without a readable interval never gets this far.
    m_tick->setInterval(*interval);
    m_console->showTickInterval(*interval);
    // The check brings the usages left in the table up to date and switches the tick on.
    m_stations->StationTableCheck();
    return std::nullopt;
}

void ServerStartup::showCaptions()
{
    const QString owner = m_registry->fGetstring(ServerRegistry::ROOT, ServerRegistry::WINDOWS_KEY,
                                                 ServerRegistry::REGISTERED_ORGANIZATION);
    m_console->setOwnerCaption(owner);
    // The three numbers run together without dots: 3, 1 and 4 end the caption with "Build314".
    m_console->setProgramCaption(programCaption(m_version.major, m_version.minor, m_version.revision));
}

// The login window and the administrators' part of the console, loaded with the console so
// that the administrators grid shows the view the login window owns.
void ServerStartup::loadLogin()
{
    // Made first because the login check, the password change and the panel all hold references to
    // this view.
    m_administrators = std::make_unique<AdministratorsView>(m_context.cafe);
    m_administrators->openEveryone();
    m_adminLogin = std::make_unique<AdminLogin>(*m_administrators, *m_log, m_session);
    m_passwordChange = std::make_unique<PasswordChange>(*m_administrators, *m_context.prompter,
                                                        m_log.get());
    m_login = std::make_unique<frmlogin>(*m_adminLogin);

    QWidget *administration = m_console->tab(ConsoleTab::Administration);
    administration->layout()->addWidget(
        new AdministratorsPanel(*m_administrators, *m_passwordChange, administration));
    administration->layout()->addWidget(new TicketsPanel(m_context, administration));
    // Until somebody logs in, the console grants nothing.
    applyConsoleRights(m_console.get(), ConsoleRights(AdminRank::Other), inventoryUse());

    connect(m_login.get(), &frmlogin::loginSucceeded, this,
            [this](const QString &userName, const ConsoleRights &rights) {
                // The rights are applied before the console is shown, so it never appears with
                // those of the previous user.
                applyConsoleRights(m_console.get(), rights, inventoryUse());
                onLoginSucceeded(userName);
            });
    connect(m_login.get(), &frmlogin::shutdownRequested, this, &ServerStartup::ShutDown);
}

// The member list on the account connection and its "Account Records" frame, before the
// login's rights are first applied to the console.
void ServerStartup::loadMembers()
{
    auto *members = new MembersView(m_context.account);
    members->setLog(m_log.get());
    members->setTicketsDatabase(m_context.cafe);
    auto *tab = qobject_cast<QBoxLayout *>(m_console->databaseConfigTab()->layout());
    auto *panel = new MembersPanel(*members, *m_context.prompter, m_console->databaseConfigTab());
    // Puts the panel before the layout's last item: with three items it goes in at index 2 and the
    // old last one stays at the end. In an empty layout the index is -1, which Qt takes as
    // "append".
    members->setParent(panel); // outlives the frame's member box, which shows it
    if (tab)
        tab->insertWidget(tab->count() - 1, panel);
}

// The command socket is bound where the listeners are. A port that is taken leaves the
// socket unbound: commands still go out, from a port the system picks, and no reply comes.
void ServerStartup::prepareCommandSocket()
{
    m_channel = std::make_unique<ClientChannel>(*m_status, *m_tick);
    // Given to the channel before it is bound, so signing is in place by the time a datagram can
    // arrive.
    m_channel->setSigning(m_signing.get());
    m_channel->bind(listenerAddress(ServerRegistry::read(*m_registry, ServerRegistry::SERVER_IP)));
    m_stationSender = std::make_unique<ChannelStationSender>(*m_channel);
    if (ClientLoginTab *stations = m_console->clientLoginTab())
        stations->connectChannel(*m_channel);
}

// The station operations, run by the tick and by the Client Login tab. A station without a
// rate of its own is charged by what the Billing tab's default rate field holds at the time.
void ServerStartup::prepareStations(const BillingTab *billing)
{
    m_stations = std::make_unique<StationOperations>(m_context, *m_stationSender);
    // Starts from the operations' own session inputs and replaces only the default rate, read from
    // the field at each call, so an edit there counts from the next use. Without a Billing tab no
    // source is set.
    if (billing)
        m_stations->setInputsSource([this, billing] {
            ConsoleInputs inputs = m_stations->sessionInputs();
            inputs.defaultRate = billing->defaultRateText();
            return inputs;
        });
    // Connected before consoleStartTick() lets the tick run, so the stations miss no tick.
    connect(m_tick.get(), &TickTimer::tick, m_stations.get(), &StationOperations::Tick);
    if (ClientLoginTab *stations = m_console->clientLoginTab()) {
        stations->connectOperations(*m_stations);
        // Pause, ping, quick bill, New Client, Quick Start and transfer; the tab owns them.
        new StationActions(*stations, m_context, *m_stations, *m_channel);
    }
}

// From here on the login window is in charge: the program is registered to start with the
// machine and waits in the tray (or, without a tray, with its login window open).
void ServerStartup::handOverToLogin()
{
    const bool windows = m_options.display == DisplayMode::Windows;
    // An unattended server is started by its service manager, not by a desktop session.
    RunAsService(*m_registry, m_options.programFolder,
                 windows ? Autorun::defaultAutostartFolder() : QString());
    // Copied once, after showCaptions() has set the console's captions; a later change of the
    // console's title does not reach the login window.
    m_login->setWindowTitle(m_console->windowTitle());
    m_login->setOwnerCaption(m_registry->fGetstring(ServerRegistry::ROOT, ServerRegistry::WINDOWS_KEY,
                                                    ServerRegistry::REGISTERED_ORGANIZATION));
    if (windows)
        m_login->trayiconme();
}

InventoryUse ServerStartup::inventoryUse() const
{
    return m_context.inventoryInUse ? InventoryUse::InUse : InventoryUse::None;
}

void ServerStartup::onLoginSucceeded(const QString &userName)
{
    m_console->setUserName(userName);
    // Minimising is how a user logs out, so the console may still be minimised from the last
    // session; clearing the state lets show() bring it up at normal size.
    m_console->setWindowState(Qt::WindowNoState);
    m_console->placeOnScreen();
    m_console->show();
    m_console->raise();
    m_console->activateWindow();
}

// Logs the user out but leaves the tick and the listeners running, so stations are still served
// while nobody is at the console.
void ServerStartup::onConsoleMinimised()
{
    // Must come before the name is reset, or the log would say that SYSTEM logged out.
    m_log->LogWindow(QStringLiteral("Logout -> ") + m_session.userName);
    // The context points at this same session, so code that reads the name through it sees SYSTEM
    // from here on.
    m_session.userName = ConsoleSession::NOBODY;
    m_console->setUserName(m_session.userName);
    m_login->setUserName(m_session.userName);
    if (m_options.display == DisplayMode::Windows)
        m_login->trayiconme();
}

void ServerStartup::onConsoleCloseRequested()
{
    const int served = m_requestListener ? int(m_requestListener->ConnectionCount()) : 0;
    // Adds stations in use and open request connections: 3 stations and 2 connections give 5. The
    // sum decides whether and how closeConfirmed() asks.
    const int busy = stationsInUse(m_context.cafe) + served;
    if (closeConfirmed(*m_context.prompter, busy, m_console->windowTitle()))
        ShutDown();
}

// Also reached straight from the login window's shutdown request, without the question asked on
// closing the console. exit(0) only tells the event loop to end, so this returns to its caller
// first; the connections are closed later, in the destructor.
void ServerStartup::ShutDown()
{
    m_tick->switchOff();
    QCoreApplication::exit(0);
}
