#include "lockscreen.h"

#include "client/eventdelay.h"
#include "client/lockscreenview.h"
#include "client/openmodemarker.h"
#include "client/policies.h"
#include "client/shell/stationshell.h"
#include "common/clock.h"
#include "common/ctlreg.h"
#include "common/logtext.h"
#include "common/protocoltext.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>

namespace kuvclient {

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcLockScreen, "kuv.client.lockscreen", QtInfoMsg)

const auto MESSAGE_TITLE = u"TCP/IP"_s;
constexpr int MILLISECONDS_PER_SECOND = 1000;

} // namespace

// View, shell, clock and registry are held by reference, so they must outlive this object.
LockScreen::LockScreen(LockScreenView &view, StationShell &shell, const Clock &clock,
                       ctlReg &registry, QString programFolder, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_shell(shell)
    , m_registry(registry)
    , m_clock(clock)
    , m_programFolder(std::move(programFolder))
    , m_countdown(clock)
    , m_delayedLock(clock)
{
    m_timer1.setObjectName(u"Timer1"_s);
    m_timer1.setInterval(WATCHDOG_INTERVAL_MS);
    // The ticks begin here, before prepare() has run; what they do is connected through
    // watchdogTimer().
    m_timer1.start();
    connect(&m_delayedLock, &DelayedLockTimer::due, this, &LockScreen::delayedLockDue);
}

QString LockScreen::versionLine(int major, int minor, int revision)
{
    // The numbers follow each other without a separator: 1, 2, 3 gives "Build123", and 1, 12, 3
    // reads the same as 11, 2, 3.
    return u"Kuvalon Version 1 Build"_s + QString::number(major) + QString::number(minor)
        + QString::number(revision);
}

QString LockScreen::inProgramFolder(QLatin1String fileName) const
{
    return QDir(m_programFolder).filePath(fileName);
}

void LockScreen::prepare()
{
    const OpenModeMarker::State marker = OpenModeMarker::stateIn(m_programFolder);
    // Only Marked opens the station; an ignored marker is logged and the station locks as if there
    // were none.
    m_openMode = marker == OpenModeMarker::State::Marked;
    if (marker == OpenModeMarker::State::Ignored) {
        qCWarning(lcLockScreen).noquote() << inProgramFolder(OpenModeMarker::FILE_NAME)
                                          << "ignored: open mode is asked for only by a file of root's";
    }
    const QString background = inProgramFolder(BACKGROUND_FILE);
    // A missing picture is normal and passes silently; only one that exists but cannot be loaded
    // is reported.
    if (QFileInfo::exists(background) && !m_view.loadBackground(background))
        m_view.showMessage(u"Loading background"_s, MESSAGE_TITLE);
    if (!registerAutorun())
        m_view.showMessage(u"Registry error"_s, MESSAGE_TITLE);
    m_view.setWarning(QString());
    ShowLoginControls(m_openMode ? LoginControls::Shown : LoginControls::Hidden);
    const QString animation = inProgramFolder(ANIMATION_FILE);
    if (QFileInfo::exists(animation))
        m_view.playAnimation(animation);
    // Returning here leaves both states at None, which is what keeps the later lock, hide and
    // freeze calls from acting in open mode.
    if (m_openMode) {
        m_shell.showTaskBar();
        return;
    }
    // The state says Show before the window is up; showAtStartUp() brings it up afterwards.
    // Starting from Show also lets the first HideLockScreen() work.
    m_lockState = LockState::Show;
    m_freezeState = FreezeState::Off;
    m_shell.hideTaskBar();
    DisableCtrlAltDelete(CtrlAltDelete::Blocked);
}

// One entry of the right name under either key counts as registered: nothing is written then, and
// its data is not compared. Otherwise both keys are written and both must read back equal.
bool LockScreen::registerAutorun()
{
    const quint32 root = ctlReg::HKEY_LOCAL_MACHINE;
    for (const QLatin1String key : {Policies::RUN_KEY, Policies::RUNSERVICES_KEY}) {
        QStringList names;
        int count = 0;
        m_registry.EnumValues(root, key, names, count);
        // The names are counted from 1, so a count of 2 reads names.at(1) and names.at(2), and the
        // list must hold count + 1 items.
        for (int i = 1; i <= count; ++i) {
            // Case matters: another spelling is another program's entry.
            if (trimSpaces(names.at(i)) == Policies::AUTORUN_VALUE)
                return true;
        }
    }
    const QString data = Policies::autorunData(m_programFolder);
    m_registry.fSaveString(root, Policies::RUN_KEY, Policies::AUTORUN_VALUE, data);
    m_registry.fSaveString(root, Policies::RUNSERVICES_KEY, Policies::AUTORUN_VALUE, data);
    // The store reports no failure; reading back tells whether the entries are there.
    return m_registry.fGetstring(root, Policies::RUN_KEY, Policies::AUTORUN_VALUE) == data
        && m_registry.fGetstring(root, Policies::RUNSERVICES_KEY, Policies::AUTORUN_VALUE) == data;
}

// Must follow prepare(): until then m_openMode is false and the covering style would be chosen.
void LockScreen::showAtStartUp()
{
    m_view.makeTopmost();
    m_view.showWindow(m_openMode ? LockScreenView::WindowStyle::Ordinary
                                 : LockScreenView::WindowStyle::CoverScreen);
}

void LockScreen::ShowLockScreen()
{
    UnfreezeAllWindow();
    if (m_lockState == LockState::Hide) {
        clearUsage();
        // Before the windows are minimised: without a window manager a minimised window is
        // no longer on the screen to name its program.
        Q_EMIT lockCameUp();
        m_view.removeTrayIcon();
        m_shell.minimizeAllWindows();
        m_shell.hideTaskBar();
        m_view.makeTopmost();
        m_view.showWindow(LockScreenView::WindowStyle::CoverScreen);
        m_lockState = LockState::Show;
        Q_EMIT stateChanged();
    }
    m_view.setServerAddress(m_commandRemote.isNull() ? QString() : m_commandRemote.toString());
    m_view.setRequestEnabled(true);
    m_view.setRequestLabel(REQUEST_LABEL);
}

void LockScreen::HideLockScreen()
{
    UnfreezeAllWindow();
    if (m_lockState != LockState::Show)
        return;
    m_shell.showTaskBar();
    m_view.hideWindow();
    m_view.addTrayIcon();
    m_lockState = LockState::Hide;
    Q_EMIT stateChanged();
}

void LockScreen::FreezeAllWindow()
{
    if (m_freezeState != FreezeState::Off || m_lockState != LockState::Hide)
        return;
    m_shell.freezeAllWindows();
    m_freezeState = FreezeState::On;
    Q_EMIT stateChanged();
}

void LockScreen::UnfreezeAllWindow()
{
    if (m_freezeState != FreezeState::On)
        return;
    m_shell.unfreezeAllWindows();
    m_freezeState = FreezeState::Off;
    Q_EMIT stateChanged();
}

void LockScreen::DisableCtrlAltDelete(CtrlAltDelete state)
{
    m_shell.setTaskSwitching(state == CtrlAltDelete::Blocked ? StationShell::TaskSwitching::Blocked
                                                             : StationShell::TaskSwitching::Allowed);
}

void LockScreen::ShowLoginControls(LoginControls visibility)
{
    m_view.setLoginControls(visibility);
}

void LockScreen::StartCountdown(const QString &minutes)
{
    m_timer1.stop();
    // A countdown started over a running one continues that usage (Start or Continue on the
    // counter's running row), whoever's it is; any other begins a walk-in's.
    if (!m_countdown.isRunning())
        m_view.setMemberLogoutOffered(false);
    m_countdown.start(minutes);
    m_view.setMinutesSet(m_countdown.lengthMinutesText());
    m_view.setTimeStarted(m_countdown.startText());
    m_timer1.start();
    Q_EMIT countdownStarted();
    Q_EMIT stateChanged();
}

void LockScreen::endCountdown()
{
    if (!m_countdown.isRunning())
        return;
    const CountdownEnd how = m_countdown.elapsedSeconds() >= m_countdown.lengthSeconds()
        ? CountdownEnd::TimeRanOut
        : CountdownEnd::EndedEarly;
    m_countdown.end();
    clearUsage();
    Q_EMIT countdownEnded(how);
    Q_EMIT stateChanged();
}

void LockScreen::clearUsage()
{
    // The next customer never reads what the counter said to the last one.
    if (const int closed = m_view.closeCounterMessages(); closed > 0)
        qCInfo(lcLockScreen) << "messages from the counter closed with the usage:" << closed;
    m_view.setMemberLogoutOffered(false);
}

void LockScreen::switchDelayedLock(DelayedLock state)
{
    if (state == DelayedLock::On)
        m_delayedLock.switchOn();
    else
        m_delayedLock.switchOff();
}

// On a station that is locked already, this still blocks task switching and shows the login
// controls.
void LockScreen::delayedLockDue()
{
    ShowLockScreen();
    DisableCtrlAltDelete(CtrlAltDelete::Blocked);
    ShowLoginControls(LoginControls::Shown);
}

void LockScreen::clearMemberUserName()
{
    m_view.clearMemberUserName();
}

void LockScreen::showMemberLogout(const QString &member)
{
    m_view.setMemberUserName(member);
    offerMemberLogout();
    Q_EMIT memberLogoutShown(member);
}

void LockScreen::offerMemberLogout()
{
    m_view.setMemberLogoutOffered(true);
}

// Only remembered here; the window shows it at the next ShowLockScreen().
void LockScreen::setCommandRemoteAddress(const QHostAddress &sender)
{
    m_commandRemote = sender;
}

void LockScreen::showCounterMessage(const ProtocolMessage &message)
{
    const QString shown = ProtocolMessage::shownText(message.text);
    // The C locale keeps the form the same on every station: 15:05 becomes "3:05 PM" and 0:05
    // becomes "12:05 AM".
    const QString time = QLocale::c().toString(m_clock.now(), u"h:mm AP"_s);
    // The journal line is how a dry run shows what the window says.
    qCInfo(lcLockScreen).noquote() << "message" << QString(MESSAGE_WINDOW_TITLE) + u':'
                                   << logText(message.sender) << time << logText(shown);
    m_view.showCounterMessage(message.sender, time, shown);
}

void LockScreen::Delay(int seconds)
{
    // 2 seconds become 2000 ms; the product must fit an int, which allows up to 2147483 seconds.
    waitHandlingEvents(seconds * MILLISECONDS_PER_SECOND);
}

void LockScreen::shutDown()
{
    m_shell.shutDown();
}

void LockScreen::restart()
{
    m_shell.restart();
}

void LockScreen::SetComputerName(const QString &name)
{
    m_shell.setComputerName(name);
}

void LockScreen::setSystemDate(const QDate &date)
{
    m_shell.setDate(date);
}

void LockScreen::setSystemTime(const QTime &time)
{
    m_shell.setTime(time);
}

QStringList LockScreen::runningWindowTitles()
{
    return m_shell.topLevelWindowTitles();
}

void LockScreen::closeWindowByTitle(const QString &title)
{
    m_shell.closeWindowByTitle(title);
}

} // namespace kuvclient
