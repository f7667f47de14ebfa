/*
 * Builds the station's objects in the constructor and sets them going in start(), which gives up
 * if another copy holds the program folder or a named key file cannot be read. From then on the
 * event loop drives everything: a datagram on the command socket is queued, checked by the
 * signatures, carried out by the command handler and noted by the state reporter, whose reports
 * leave through the same socket. When the lock comes up, the selections are emptied and the
 * customer's programs ended. The objects are handed to each other by reference, so the order in
 * which they are built matters.
 */
#include "stationprogram.h"

#include "client/autostartentry.h"
#include "client/commandhandler.h"
#include "client/customerprograms.h"
#include "client/customersession.h"
#include "client/form1.h"
#include "client/lockscreen.h"
#include "client/memberloginconnection.h"
#include "client/memberlogin.h"
#include "client/memberloginform.h"
#include "client/memberloginscript.h"
#include "client/policies.h"
#include "client/proglist.h"
#include "client/serversignatures.h"
#include "client/stationstatereporter.h"
#include "client/stationregistry.h"
#include "client/shell/dryruncontrol.h"
#include "client/shell/linuxshell.h"
#include "client/shell/systemdcontrol.h"
#include "client/timeleftpresenter.h"
#include "client/timeleftwindow.h"
#include "client/warningvoice.h"
#include "client/watchdog.h"
#include "common/cafekey.h"
#include "common/clock.h"
#include "common/ctlreg.h"
#include "common/ports.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkDatagram>
#include <QNetworkInterface>

#include <cstdio>

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

// A station whose command port is taken keeps trying, so it obeys its server once the
// port is free.
constexpr int BIND_RETRY_MS = 5000;

// Said once at start by a station that does not know its server.
const QString UNPROTECTED = u"no server address (--server): commands are obeyed from any "
                            "computer and logins go to any address typed; this station is "
                            "unprotected"_s;

// Also handed to ServerSignatures as its way to speak, so its lines carry the same prefix as the
// program's own.
void tell(const QString &line)
{
    std::fputs(qPrintable(u"kuv client: "_s + line + u'\n'), stderr);
    std::fflush(stderr);
}

} // namespace

// Members are initialised in the order the header declares them, not the order written here:
// m_options must stay the first, because the file paths are taken from it after the parameter has
// been moved from, and m_registry must precede m_policies, which dereferences it.
StationProgram::StationProgram(StationOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(std::make_unique<SystemClock>())
    , m_registry(std::make_unique<ctlReg>(ctlReg::defaultFilePath(m_options.programFolder)))
    , m_progList(std::make_unique<ProgList>(ProgList::defaultFilePath(m_options.programFolder)))
    , m_policies(std::make_unique<Policies>(*m_registry))
{
    // The choice between a dry run and a real one is made here for the shell and everything built
    // on it; the parts that must know it themselves ask m_options again further down.
    if (m_options.actions == StationOptions::Actions::DryRun)
        m_system = std::make_unique<DryRunControl>();
    else
        m_system = std::make_unique<SystemdControl>(*m_clock);
    m_shell = std::make_unique<LinuxShell>(*m_system);
    m_form = std::make_unique<Form1>(*m_shell);
    m_lockScreen = std::make_unique<LockScreen>(*m_form, *m_shell, *m_clock, *m_registry,
                                                m_options.programFolder);
    // The entry repeats this run's own options, so a station started by the desktop comes up with
    // the same folder, addresses and key file.
    m_autostart = std::make_unique<AutostartEntry>(
        AutostartEntry::defaultFilePath(),
        AutostartEntry::commandLine(QCoreApplication::applicationFilePath(), m_options.arguments()));
    m_winsock1.setObjectName(u"Winsock1"_s);

    CommandHandler::Station station;
    // Kept in a member as well as given to the handler, because handleDatagram() needs the same
    // list to check each command.
    m_ownAddresses = CommandHandler::ownAddressesFor(m_options.bindAddress);
    station.ownAddresses = m_ownAddresses;
    station.serverAddress = m_options.serverAddress;
    station.programFolder = m_options.programFolder;
    m_handler = std::make_unique<CommandHandler>(*m_lockScreen, *m_progList, *m_policies,
                                                 m_winsock1, station);
    m_memberLogin = std::make_unique<MemberLoginForm>(*m_form, *m_lockScreen, m_options.bindAddress,
                                                      m_options.serverAddress);
    m_watchdog = std::make_unique<Watchdog>(*m_lockScreen, *m_clock);
    // Unsigned until start() has read the key.
    m_signatures = std::make_unique<ServerSignatures>(std::nullopt, *m_clock, tell);
    // In a real run m_script stays null.
    if (m_options.actions == StationOptions::Actions::DryRun)
        m_script = std::make_unique<MemberLoginScript>(*m_form);
    m_customerSession = std::make_unique<CustomerSession>(m_options.customerUser);
    // A refused customer user does not stop the station; it is told once and the construction goes
    // on with the same session object.
    if (!m_customerSession->refusal().isEmpty()) {
        tell(u"customer user "_s + m_options.customerUser + u" not taken: "_s + m_customerSession->refusal()
             + u"; only the customer's window programs end between customers"_s);
    }
    m_customerPrograms = std::make_unique<CustomerPrograms>(
        *m_shell, *m_registry,
        m_options.actions == StationOptions::Actions::DryRun ? CustomerPrograms::Actions::DryRun
                                                             : CustomerPrograms::Actions::Real,
        [](const QString &line) {
            // Written without the "kuv client: " prefix that tell() puts before its lines.
            std::fputs(qPrintable(line + u'\n'), stderr);
            std::fflush(stderr);
        },
        *m_customerSession);
    // Connected before buildTimeLeft() connects the presenter to the same signal, and Qt calls
    // slots in the order of connection, so the programs are ended before the time window is taken
    // away.
    connect(m_lockScreen.get(), &LockScreen::lockCameUp, this, [this] {
        // The next customer pastes nothing the last one copied.
        m_shell->emptySelections();
        m_customerPrograms->endAll();
    });
    // Set only now because the callback dereferences m_customerPrograms, which has to exist by the
    // time the shell calls it.
    m_shell->whenInputWithheld([this] { m_customerPrograms->freeTheInput(); });
    buildTimeLeft();
    buildReports();

    connect(m_form.get(), &Form1::restartClicked, m_lockScreen.get(), &LockScreen::restart);
    connect(m_form.get(), &Form1::shutdownClicked, m_lockScreen.get(), &LockScreen::shutDown);
    connect(&m_winsock1, &QUdpSocket::readyRead, this, &StationProgram::receiveDatagrams);
    // Only the interval is set here; bindCommandSocket() starts the timer when a bind fails and
    // stops it when one succeeds.
    m_bindRetry.setInterval(BIND_RETRY_MS);
    connect(&m_bindRetry, &QTimer::timeout, this, &StationProgram::bindCommandSocket);
}

// Defined here, where the member types are complete: the header only declares them, and unique_ptr
// cannot delete an incomplete type.
StationProgram::~StationProgram() = default;

// Needs m_form, m_lockScreen and m_memberLogin. The window is a raw pointer because its parent
// m_form deletes it; m_timeLeft is declared after m_form, so the presenter goes before the window
// it refers to.
void StationProgram::buildTimeLeft()
{
    // A child of the lock screen's window, so a dry run's script reaches its buttons too.
    m_timeLeftWindow = new TimeLeftWindow([this](const QString &tip) { m_form->setTrayTip(tip); },
                                          m_form.get());
    // After the watchdog: each tick shows the countdown as the watchdog left it.
    m_timeLeft = std::make_unique<TimeLeftPresenter>(*m_lockScreen, *m_timeLeftWindow, *m_registry,
                                                     *m_clock, WarningVoice::speechEngine());
    MemberLogin &login = m_memberLogin->memberLogin();
    // The presenter clears the member's name when a countdown starts, so a name must arrive after
    // that start to be shown.
    connect(&login, &MemberLogin::memberUsageStarted, m_timeLeft.get(), &TimeLeftPresenter::setMember);
    connect(m_lockScreen.get(), &LockScreen::memberLogoutShown, m_timeLeft.get(), &TimeLeftPresenter::setMember);
    connect(&login, &MemberLogin::callNoted, m_timeLeft.get(), &TimeLeftPresenter::callNoted);
    connect(&login, &MemberLogin::callFailed, m_timeLeft.get(), &TimeLeftPresenter::callFailed);
    // takeCall() says no while the last call is too recent and otherwise records this one, so the
    // server is asked only when it returns true. A failed call clears that record through
    // callFailed() and the customer may try again at once.
    connect(m_timeLeftWindow, &TimeLeftWindow::callStaffClicked, this, [this, &login] {
        if (m_timeLeft->takeCall())
            login.CallStaff();
    });
}

// The reporter gets the command socket itself, so reports go out from the address and port the
// station takes commands on. It connects to the lock screen's signals on its own; only the login's
// signals are joined to it here.
void StationProgram::buildReports()
{
    m_reporter = std::make_unique<StationStateReporter>(*m_lockScreen, *m_clock, m_winsock1,
                                                        m_options.serverAddress);
    connect(&m_memberLogin->memberLogin(), &MemberLogin::memberUsageStarted, m_reporter.get(),
            &StationStateReporter::setMember);
    connect(&m_memberLogin->memberLogin(), &MemberLogin::logoutWaitingChanged, m_reporter.get(),
            &StationStateReporter::setLogoutWaiting);
}

// The lock is held for as long as m_instanceLock lives, which is until the program object is
// destroyed.
bool StationProgram::claimStation()
{
    // One station program per program folder: a second copy would fight over the screen.
    m_instanceLock = std::make_unique<QLockFile>(QDir(m_options.programFolder).filePath(u"client.lock"_s));
    // A wait of 0 means one attempt: a second copy learns at once that it is not wanted.
    if (m_instanceLock->tryLock(0))
        return true;
    // This error alone means that somebody else holds the lock; other errors, such as a missing
    // permission, fall through to the message below.
    if (m_instanceLock->error() == QLockFile::LockFailedError)
        return false;
    // A folder the program may not write to cannot tell; the station runs all the same.
    tell(u"cannot create "_s + QDir(m_options.programFolder).filePath(u"client.lock"_s));
    return true;
}

// Without a key file the key comes from the registry store, and finding none there is no failure:
// the station then runs unsigned. A key file that was named but cannot be read is one, and start()
// ends with NoKey.
bool StationProgram::loadKey()
{
    std::optional<CafeKey> key;
    if (m_options.keyFile.isEmpty()) {
        key = CafeKey::fromRegistry(*m_registry, StationRegistry::SETTINGS_KEY);
    } else {
        QString why;
        key = CafeKey::fromFile(m_options.keyFile, &why);
        if (!key) {
            tell(u"cannot read the café key: "_s + why + u"; the station does not start unsigned"_s);
            return false;
        }
    }
    // Replaces the keyless object made in the constructor. The connection is given a plain
    // pointer, so it must be set after this assignment and again if m_signatures is ever replaced.
    m_signatures = std::make_unique<ServerSignatures>(key, *m_clock, tell);
    m_memberLogin->connection().setSignatures(m_signatures.get());
    // Signed for the address the server knows the station by.
    const auto signReply = [this](const QByteArray &reply) {
        return m_signatures->signStationReply(reply, QHostAddress(localAddressText()));
    };
    m_handler->setReplySigner(signReply);
    m_reporter->setSigner(signReply);
    return true;
}

// The steps depend on their order: the instance lock comes before anything touches the screen, the
// key before the first report is signed, and the socket before the reporter starts, because a
// report is skipped while the socket is unbound.
StationProgram::StartResult StationProgram::start()
{
    if (!claimStation())
        return StartResult::AlreadyRunning;
    if (!loadKey())
        return StartResult::NoKey;
    using CtrlAltDelete = StationActions::CtrlAltDelete;
    m_lockScreen->DisableCtrlAltDelete(CtrlAltDelete::Blocked);
    m_progList->LoadProgList();
    m_lockScreen->prepare();
    m_form->makeTopmost();
    m_form->setVersionLine(LockScreen::versionLine(KUV_VERSION_MAJOR, KUV_VERSION_MINOR,
                                                   KUV_VERSION_PATCH));
    // A failed bind does not stop the start-up: the result is still Started, and the retry timer
    // carries on once the event loop runs.
    bindCommandSocket();
    m_form->setLocalAddress(localAddressText());
    if (m_options.serverAddress) {
        m_form->fixServerAddress(m_options.serverAddress->toString());
        // The lock screen keeps showing the known server, not only a command's sender.
        m_lockScreen->setCommandRemoteAddress(*m_options.serverAddress);
    } else {
        tell(UNPROTECTED);
    }
    m_lockScreen->countdown().resetReferenceTime();
    m_lockScreen->showAtStartUp();
    // Locked whatever the program was showing before it started: the first report asks the
    // server for the station's usage.
    m_reporter->start();
    // Brings the entry in line with the registry store once at start; afterwards handleDatagram()
    // does it after each datagram.
    followAutostart();
    // Said last: a station that says it is listening has its command socket bound.
    if (m_signatures->isOn())
        tell(u"commands and replies are taken only signed with the café key"_s);
    return StartResult::Started;
}

// Called by start() and then by the retry timer until it succeeds. The first failure is told and
// later ones are silent; success is told only if a failure was, so a normal start says nothing.
void StationProgram::bindCommandSocket()
{
    // With no address given the socket listens on IPv4 only.
    const QHostAddress address = m_options.bindAddress.isNull() ? QHostAddress(QHostAddress::AnyIPv4)
                                                                : m_options.bindAddress;
    if (m_winsock1.bind(address, port(PortId::ClientCommand))) {
        m_bindRetry.stop();
        if (m_toldBindFailure)
            tell(u"command port %1 bound"_s.arg(port(PortId::ClientCommand)));
        return;
    }
    if (!m_toldBindFailure) {
        tell(u"cannot bind command port %1 on %2: %3; retrying"_s.arg(port(PortId::ClientCommand))
                 .arg(address.toString(), m_winsock1.errorString()));
        m_toldBindFailure = true;
    }
    m_bindRetry.start();
}

// The address shown on the window and used for signing: the bind address if one was given, else
// the first IPv4 address Qt lists that is not loopback, else loopback itself. On a machine with
// several networks the first one listed wins.
QString StationProgram::localAddressText() const
{
    if (!m_options.bindAddress.isNull())
        return m_options.bindAddress.toString();
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QHostAddress(QHostAddress::LocalHost).toString();
}

void StationProgram::receiveDatagrams()
{
    // Each datagram is carried out from the event loop, not inside this notification, so
    // that one arriving while another command waits (REFRESH, CLEARPROGLIST) is carried out
    // within that wait.
    while (m_winsock1.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_winsock1.receiveDatagram();
        if (!datagram.isValid())
            continue;
        // The lambda keeps its own copies of data and sender, as the datagram is gone when it
        // runs. Queued calls run in the order they were posted, and Qt drops them if this object
        // is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, data = datagram.data(), sender = datagram.senderAddress()] {
                handleDatagram(data, sender);
            },
            Qt::QueuedConnection);
    }
}

// Three outcomes: a refused command is reported with its reason if the handler listens to that
// sender, an obeyed one is reported as obeyed, and one that passed the check but was not taken by
// the handler changes nothing in the reports.
void StationProgram::handleDatagram(const QByteArray &datagram, const QHostAddress &sender)
{
    const ServerSignatures::CheckedCommand command = m_signatures->acceptCommand(datagram, m_ownAddresses, sender);
    if (!command.text) {
        // What a stranger sends is no refusal of the server's commands.
        if (m_handler->listensTo(sender))
            m_reporter->commandRefused(command.refusal, sender);
    } else if (m_handler->handleDatagram(*command.text, sender)) {
        m_reporter->commandObeyed(sender);
    }
    // Runs after refused datagrams too; it stands last so that whatever a command changed in the
    // registry store is already there to follow.
    followAutostart();
}

void StationProgram::followAutostart()
{
    if (m_options.actions == StationOptions::Actions::DryRun) {
        // A dry run leaves the desktop's autostart folder alone.
        return;
    }
    if (m_autostart->follow(*m_registry) == AutostartEntry::Change::Failed)
        tell(u"cannot update "_s + m_autostart->filePath());
}

} // namespace kuvclient
