#include "server/cafe/cafecore.h"

#include "common/cafekey.h"
#include "common/clock.h"
#include "common/ctlreg.h"
#include "common/getvarini.h"
#include "common/programfolder.h"
#include "common/singleinstance.h"
#include "server/comms/channelstationsender.h"
#include "server/comms/clientchannel.h"
#include "server/comms/listeneraddress.h"
#include "server/comms/programlists.h"
#include "server/comms/remotecommands.h"
#include "server/comms/requesthandler.h"
#include "server/comms/requesthandlerqueue.h"
#include "server/comms/securitysettings.h"
#include "server/comms/stationreports.h"
#include "server/comms/server/listeners.h"
#include "server/comms/server/server.h"
#include "server/comms/stationsigning.h"
#include "server/comms/stationwaker.h"
#include "server/comms/unsignedstations.h"
#include "server/core/descriptorlimit.h"
#include "server/core/activitylog.h"
#include "server/core/announcer.h"
#include "server/core/cafedatabaselocator.h"
#include "server/core/cafewritecheck.h"
#include "server/core/databasesettings.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/cafedatabaseopener.h"
#include "server/core/db/serverregistry.h"
#include "server/core/globalvariables.h"
#include "server/core/optionaldatabases.h"
#include "server/core/prompter.h"
#include "server/core/stationcalls.h"
#include "server/core/statustext.h"
#include "server/core/tickinterval.h"
#include "server/core/ticktimer.h"
#include "server/core/webcertificate.h"
#include "server/people/administratorsview.h"
#include "server/people/autorun.h"
#include "server/people/failurebudget.h"
#include "server/stations/closequestion.h"
#include "server/stations/pctable.h"
#include "server/stations/memberpresence.h"
#include "server/stations/stationlinks.h"
#include "server/stations/stationoperations.h"
#include "server/web/api/adminapi.h"
#include "server/web/webconsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>

namespace kuv {

Q_LOGGING_CATEGORY(lcCafeCore, "kuv.cafecore")

namespace {

// Used both to open the connection and to close it in the destructor, so the two cannot drift
// apart.
const QString CAFE_CONNECTION_NAME = QStringLiteral("kuv-cafe");
constexpr int EXIT_STARTUP_FAILED = 1;

} // namespace

CafeCore::CafeCore(const ServerOptions &options, Prompter &prompter, const Clock &clock)
    : m_options(options)
    , m_registry(std::make_unique<ctlReg>(ctlReg::defaultFilePath(options.programFolder)))
    , m_varIni(std::make_unique<getvarini>())
    , m_log(std::make_unique<ActivityLog>(clock))
    , m_announcer(std::make_unique<Announcer>(makeSpeechVoice()))
    , m_status(std::make_unique<StatusText>())
    , m_tick(std::make_unique<TickTimer>())
    , m_calls(std::make_unique<StationCalls>(clock))
    , m_links(std::make_unique<StationLinks>())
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
    m_signing = std::make_unique<StationSigning>(
        CafeKey::fromRegistry(*m_registry, CafeKey::SERVER_KEY_PATH), clock,
        [this](const QString &stationIp) { return allowsUnsigned(stationIp); },
        [this](const QString &line) { m_log->LogWindow(line); });
    m_context.signing = m_signing.get();
    m_failures = std::make_unique<FailureBudget>(clock);
    m_context.failures = m_failures.get();
    m_context.calls = m_calls.get();
}

// Read at each unsigned message: the café may name a station the moment it has set it up.
bool CafeCore::allowsUnsigned(const QString &stationIp) const
{
    const UnsignedStations allowed = UnsignedStations::parse(
        GlobalVariables::read(m_context.cafe, StationSigning::ALLOW_UNSIGNED_VARIABLE).value_or(QString()));
    if (allowed.allowsAll())
        return true;
    QStringList names;
    if (const Result<QList<PcRow>> rows = PcTable::readByIp(m_context.cafe, stationIp)) {
        for (const PcRow &row : *rows)
            names.append(row.pcNo);
    }
    return allowed.allows(stationIp, names);
}

CafeCore::~CafeCore()
{
    // Everything that reads the databases goes first, so the connections can be given up.
    delete m_listeners;
    m_listeners = nullptr;
    m_programLists.reset();
    m_reports.reset();
    delete m_presenceHeartbeat;
    m_presenceHeartbeat = nullptr;
    m_context.presence = nullptr;
    m_presence.reset();
    m_securitySettings.reset();
    m_remoteCommands.reset();
    m_stations.reset();
    m_administrators.reset();
    const bool ownAccount = m_context.account.connectionName() == ACCOUNT_CONNECTION_NAME;
    const bool ownInventory = m_context.inventory.connectionName() == INVENTORY_CONNECTION_NAME;
    m_context.cafe = m_context.account = m_context.inventory = QSqlDatabase();
    closeDatabase(CAFE_CONNECTION_NAME);
    if (ownAccount)
        closeDatabase(ACCOUNT_CONNECTION_NAME);
    if (ownInventory)
        closeDatabase(INVENTORY_CONNECTION_NAME);
}

std::optional<int> CafeCore::start()
{
    // The lock comes before the databases, so a second copy ends without having opened them.
    if (const auto exitStatus = claimProgramFolder())
        return exitStatus;
    return openAndStart();
}

std::optional<int> CafeCore::claimProgramFolder()
{
    const QString varIni = QDir(m_options.programFolder).filePath(QStringLiteral("var.ini"));
    if (!QFileInfo::exists(varIni)) {
        // No café here (kuv started without --home from where it is installed): nothing is
        // left behind in that folder, not even the lock.
        std::fprintf(stderr, "kuv: no café in %s (it holds no var.ini); name the café's folder "
                             "with --home DIR or KUV_HOME\n",
                     qPrintable(m_options.programFolder));
        std::fflush(stderr);
        m_context.prompter->tell(NO_DATABASE_NAME_MESSAGE, QString(), Prompter::Icon::Critical);
        return EXIT_STARTUP_FAILED;
    }
    m_varIni->ReadFile(varIni);
    if (refuseSecondCopy())
        return EXIT_STARTUP_FAILED;
    return std::nullopt;
}

std::optional<int> CafeCore::openAndStart()
{
    // Each later step runs only if the ones before it left no error, so the first failure is the
    // one reported and nothing is built on it.
    std::optional<StartupError> error = openCafeDatabase();
    if (!error)
        error = checkCafeWritable(m_context.cafe);
    if (!error)
        error = startServices();
    if (error) {
        if (error->source.isEmpty())
            return EXIT_STARTUP_FAILED; // the locator has told the administrator already
        m_context.prompter->tell(error->message(), StartupError::TITLE, Prompter::Icon::Critical);
        return EXIT_STARTUP_FAILED;
    }
    // An unattended server is started by its service manager, not by a desktop session.
    const bool windows = m_options.display == DisplayMode::Windows;
    // Reached only after all services have started; a failed start returns earlier and leaves the
    // autorun setup as it was.
    RunAsService(*m_registry, m_options.programFolder,
                 windows ? Autorun::defaultAutostartFolder() : QString());
    return std::nullopt;
}

bool CafeCore::refuseSecondCopy()
{
    // Kept in a member, so the lock object lives as long as the core and not just for this check.
    m_singleInstance = std::make_unique<SingleInstance>(m_options.programFolder);
    if (m_singleInstance->acquire())
        return false;
    // acquire() fails in two ways: with an error text when the lock itself could not be worked,
    // and without one when another copy holds it. Both end the start.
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

std::optional<StartupError> CafeCore::openCafeDatabase()
{
    const auto path = locateCafeDatabase(*m_varIni, m_options.programFolder, developmentFolder(),
                                         *m_context.prompter);
    if (!path)
        return StartupError{};
    QString error;
    m_context.cafe = kuv::openCafeDatabase(CAFE_CONNECTION_NAME, *path, m_options.programFolder,
                                           &error);
    if (!m_context.cafe.isValid() || !m_context.cafe.isOpen())
        return StartupError{QStringLiteral("Café database"), error};
    return std::nullopt;
}

std::optional<StartupError> CafeCore::startServices()
{
    openOptionalDatabases();
    m_administrators = std::make_unique<AdministratorsView>(m_context.cafe);
    m_administrators->openEveryone();
    prepareCommandSocket();
    m_stations = std::make_unique<StationOperations>(m_context, *m_stationSender);
    connect(m_tick.get(), &TickTimer::tick, m_stations.get(), &StationOperations::Tick);
    m_remoteCommands = std::make_unique<RemoteCommands>(m_context, *m_channel, *m_stations);
    m_securitySettings = std::make_unique<SecuritySettings>(m_context, *m_channel);
    m_programLists = std::make_unique<ProgramLists>(*m_channel);
    if (auto error = startListeners())
        return error;
    return startTick();
}

void CafeCore::openOptionalDatabases()
{
    const DatabaseSettings inventory = readDatabaseSettings(*m_registry, OptionalDatabase::Inventory);
    const OpenedDatabase openedInventory = openInventoryDatabase(inventory, m_context.cafe,
                                                                 *m_context.prompter);
    m_context.inventory = openedInventory.connection;
    m_context.inventoryInUse = inventoryInUse(openedInventory);

    const DatabaseSettings account = readDatabaseSettings(*m_registry, OptionalDatabase::Account);
    m_context.account = openAccountDatabase(account, m_context.cafe, *m_context.prompter).connection;
    startMemberPresence();
}

// Branches that share a member database hold their members in use there; a server whose
// member database is its own needs none of it.
void CafeCore::startMemberPresence()
{
    m_presence = std::make_unique<MemberPresence>(m_context.cafe, m_context.account, *m_context.clock,
                                                  branchName(*m_registry));
    if (!m_presence->shared()) {
        m_presence.reset();
        return;
    }
    if (const Result<void> prepared = m_presence->prepare(); !prepared) {
        qCWarning(lcCafeCore) << "members in use at other branches not readable:" << prepared.error();
        m_presence.reset();
        return;
    }
    m_context.presence = m_presence.get();
    m_presenceHeartbeat = new QTimer(this);
    connect(m_presenceHeartbeat, &QTimer::timeout, this, [this] {
        if (const Result<void> confirmed = m_presence->confirm(); !confirmed)
            qCWarning(lcCafeCore) << "members in use not confirmed to the other branches:" << confirmed.error();
    });
    m_presenceHeartbeat->start(int(MemberPresence::HEARTBEAT_SECONDS * 1000));
    m_presence->confirm();
}

// The command socket is bound where the listeners are. A port that is taken leaves the
// socket unbound: commands still go out, from a port the system picks, and no reply comes.
void CafeCore::prepareCommandSocket()
{
    m_channel = std::make_unique<ClientChannel>(*m_status);
    m_channel->setSigning(m_signing.get());
    m_channel->startDelivery(*m_context.clock);
    const QHostAddress serverAddress = listenerAddress(ServerRegistry::read(*m_registry, ServerRegistry::SERVER_IP));
    m_channel->bind(serverAddress);
    m_stationSender = std::make_unique<ChannelStationSender>(*m_channel);
    m_reports = std::make_unique<StationReports>(*m_channel, *m_links, m_context.cafe,
                                                 *m_context.clock, *m_log);
    m_waker = std::make_unique<StationWaker>(m_context.cafe, *m_context.clock, *m_log, serverAddress);
    connect(m_channel.get(), &ClientChannel::stateReported, m_waker.get(),
            [waker = m_waker.get()](const QString &ip) { waker->stationHeard(ip); });
}

// The request, file and web listeners start on the ServerIP setting (or the machine's
// primary address); the stations' requests are answered with the station operations, and
// the web console runs the same operations.
std::optional<StartupError> CafeCore::startListeners()
{
    m_listeners = new Listeners(m_context, this);
    m_listeners->fitConnectionCaps(DescriptorLimit::raise());
    m_requests = new RequestHandler(m_context, *m_stations, m_administrators->rows(), m_listeners);
    auto *queue = new RequestHandlerQueue(m_listeners->request(), *m_requests, m_listeners);
    queue->setSigning(m_context.signing);
    m_web = new WebConsole(m_listeners->web(), m_context, *m_stations, m_listeners);
    // The administration pages and API answer on the same listener, with the same services.
    m_web->setAdminApi(new AdminApi(
        AdminApiServices{m_context, *m_stations, m_remoteCommands.get(), m_links.get(), m_waker.get()}, m_web));
    secureWebConsole();
    connect(m_requests, &RequestHandler::stationsChanged, m_stations.get(),
            &StationOperations::stationsChanged);
    // A server that cannot listen would run half: counting time for stations it cannot hear,
    // perhaps beside another copy that holds the ports. It says so and ends instead.
    const QString failure = m_listeners->startWithConsole().value_or(QString());
    if (!failure.isEmpty())
        return StartupError{QStringLiteral("Listeners"),
                            QStringLiteral("cannot listen on ") + failure + QStringLiteral(". ")};
    return std::nullopt;
}

// Browsers are answered over HTTPS with the café's certificate; a café that has none yet gets
// one at this start. Should the café's own files be unreadable, a certificate made for this
// run alone serves meanwhile (browsers warn about it): passwords never go out in clear.
void CafeCore::secureWebConsole()
{
    const QString folder = m_context.programFolder;
    bool made = false;
    QString keptError;
    Result<WebCertificate> certificate = WebCertificate::ensureIn(folder, m_context.clock->now(), &made, &keptError);
    if (!certificate) {
        m_log->LogWindow(QStringLiteral("Web certificate unusable (") + certificate.error()
                         + QStringLiteral("); one for this run alone answers browsers"));
        certificate = WebCertificate::make(WebCertificate::machineNames(), WebCertificate::machineAddresses(),
                                           m_context.clock->now());
        if (!certificate) {
            m_log->LogWindow(QStringLiteral("Web console off: no certificate (") + certificate.error()
                             + QLatin1Char(')'));
            m_listeners->web().setTls({});
            return;
        }
    } else if (made) {
        m_log->LogWindow(keptError.isEmpty()
                             ? QStringLiteral("Web certificate made for this café in ") + folder
                             : QStringLiteral("Web certificate made but not kept: ") + keptError);
    }
    m_web->setCertificate(*certificate);
    m_listeners->setWebFingerprints(certificate->fingerprint(), WebCertificate::fingerprintOf(certificate->authority()));
    m_log->LogWindow(QStringLiteral("Web console over HTTPS, certificate SHA-256 ") + certificate->fingerprint()
                     + QStringLiteral(", authority SHA-256 ")
                     + WebCertificate::fingerprintOf(certificate->authority()));
}

std::optional<StartupError> CafeCore::startTick()
{
    QString error;
    const auto interval = TickInterval::bootstrap(m_context.cafe, &error);
    if (!interval)
        return StartupError{QStringLiteral("Global variables"), error};
    m_tickIntervalMs = *interval;
    m_tick->setInterval(*interval);
    GlobalVariables::applyCurrency(m_context.cafe);
    // The check brings the usages left in the table up to date and switches the tick on.
    m_stations->StationTableCheck();
    return std::nullopt;
}

int CafeCore::busyCount() const
{
    // Before the listeners exist, no connection is counted. Three stations in use and one open
    // request connection give 4.
    const int served = m_listeners ? int(m_listeners->request().ConnectionCount()) : 0;
    return stationsInUse(m_context.cafe) + served;
}

void CafeCore::ShutDown()
{
    // exit() only asks the event loop to end, so the tick is stopped first; the databases are
    // closed later, by the destructor.
    m_tick->switchOff();
    QCoreApplication::exit(0);
}

} // namespace kuv
