#pragma once

#include "client/stationoptions.h"

#include <QByteArray>
#include <QHostAddress>
#include <QLockFile>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

class Clock;
class ctlReg;

namespace kuvclient {

class AutostartEntry;
class CommandHandler;
class Form1;
class CustomerPrograms;
class CustomerSession;
class LockScreen;
class MemberLoginForm;
class MemberLoginScript;
class Policies;
class ProgList;
class ServerSignatures;
class StationStateReporter;
class StationShell;
class SystemControl;
class TimeLeftPresenter;
class TimeLeftWindow;
class Watchdog;

// The station program put together: the registry store, the program list, the shell of the
// machine, the lock screen, and the command socket with its handler and the state reports
// that go out through it; start() runs the start-up in its fixed order.
class StationProgram : public QObject
{
    Q_OBJECT
public:
    // NoKey: a key file was named and cannot be read; the station does not run unsigned.
    enum class StartResult { Started, AlreadyRunning, NoKey };

    explicit StationProgram(StationOptions options, QObject *parent = nullptr);
    ~StationProgram() override;

    StartResult start();

    Form1 &window() { return *m_form; }
    LockScreen &lockScreen() { return *m_lockScreen; }
    TimeLeftWindow &timeLeftWindow() { return *m_timeLeftWindow; }
    QUdpSocket &commandSocket() { return m_winsock1; }

private:
    bool claimStation();
    bool loadKey();
    void bindCommandSocket();
    QString localAddressText() const;
    void receiveDatagrams();
    void handleDatagram(const QByteArray &datagram, const QHostAddress &sender);
    void followAutostart();
    void buildTimeLeft();
    void buildReports();

    StationOptions m_options;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<ctlReg> m_registry;
    std::unique_ptr<ProgList> m_progList;
    std::unique_ptr<Policies> m_policies;
    std::unique_ptr<SystemControl> m_system;
    std::unique_ptr<StationShell> m_shell;
    std::unique_ptr<Form1> m_form;
    std::unique_ptr<LockScreen> m_lockScreen;
    std::unique_ptr<AutostartEntry> m_autostart;
    QUdpSocket m_winsock1;
    std::unique_ptr<CommandHandler> m_handler;
    std::unique_ptr<MemberLoginForm> m_memberLogin;
    std::unique_ptr<Watchdog> m_watchdog;
    std::unique_ptr<MemberLoginScript> m_script;
    std::unique_ptr<CustomerSession> m_customerSession;
    std::unique_ptr<CustomerPrograms> m_customerPrograms;
    std::unique_ptr<ServerSignatures> m_signatures;
    std::unique_ptr<StationStateReporter> m_reporter;
    QList<QHostAddress> m_ownAddresses;
    TimeLeftWindow *m_timeLeftWindow = nullptr; // a window of the lock screen's
    std::unique_ptr<TimeLeftPresenter> m_timeLeft;
    std::unique_ptr<QLockFile> m_instanceLock;
    QTimer m_bindRetry;
    bool m_toldBindFailure = false;
};

} // namespace kuvclient
