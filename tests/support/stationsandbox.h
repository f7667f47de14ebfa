#pragma once

// A whole station on a display of the test's own, through scripts/station-sandbox.sh: the
// station program run as kuv-station the way its unit runs it, the customer's session as the
// customer user, and the café server played by the test (signed commands from 127.0.0.1).
// Needs root, Xvfb and the sandbox's programs: skipReason() says what is missing.

#include "common/cafekey.h"
#include "common/clock.h"
#include "common/ports.h"
#include "common/signedmessage.h"
#include "support/portoffset.h"
#include "support/programprocess.h"
#include "support/stationreports.h"
#include "support/testpaths.h"
#include "support/windowmanager.h"

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <memory>
#include <optional>
#include <unistd.h>


class StationSandbox
{
public:
    using WindowManager = ::WindowManager;

    static constexpr int FIRST_DISPLAY = 50;
    static constexpr int LAST_DISPLAY = 98;
    static constexpr int START_WAIT_MS = 30000;
    static constexpr int WAIT_MS = 5000;
    inline static const QString CUSTOMER = QStringLiteral("kuv-customer");

    struct Result
    {
        int exitCode = -1;
        QString output;
    };

    // Why the sandbox cannot run here; empty when it can.
    static QString skipReason()
    {
        if (::geteuid() != 0)
            return QStringLiteral("the station sandbox runs as root");
        for (const char *program : {"Xvfb", "xauth", "xprop", "xhost", "setpriv", "xdotool", "xkill", "xclip",
                                    "xmessage", "mountpoint", "useradd"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()
                && QStandardPaths::findExecutable(QString::fromLatin1(program), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}).isEmpty())
                return QStringLiteral("%1 is missing (scripts/install-deps.sh)").arg(QString::fromLatin1(program));
        }
        if (!QFile::exists(QStringLiteral("/sys/fs/cgroup")) || !QFile::exists(QStringLiteral("/proc/self/status")))
            return QStringLiteral("no /proc");
        return {};
    }

    static const char *managerName(WindowManager manager) { return windowManagerName(manager); }

    explicit StationSandbox(WindowManager manager, const QHostAddress &station)
        : m_station(station)
        , m_key(CafeKey::generate())
        , m_signer(m_key, m_clock)
    {
        if (!m_folder.isValid() || !bindAsServerCommandPort(m_server, QHostAddress::LocalHost))
            return;
        const QString keyFile = m_folder.filePath(QStringLiteral("station.key"));
        QFile key(keyFile);
        if (!key.open(QIODevice::WriteOnly) || key.write(m_key.toText()) < 0)
            return;
        key.close();
        for (int number = FIRST_DISPLAY + int(::getpid() % 40); number <= LAST_DISPLAY && !m_up; ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
                || QFile::exists(QStringLiteral("/run/kuv-sandbox/%1").arg(number)))
                continue;
            m_display = number;
            m_manager = QString::fromLatin1(managerName(manager));
            const Result up = sandbox({QStringLiteral("--client"), builtProgram(QStringLiteral("client/client")),
                                       QStringLiteral("--key-file"), keyFile, QStringLiteral("--bind"),
                                       station.toString(), QStringLiteral("up")});
            m_up = up.exitCode == 0;
            m_startError += up.output;
        }
        if (!m_up)
            return;
        const QString env = sandbox({QStringLiteral("env")}).output;
        for (const QString &line : env.split(u'\n')) {
            if (line.startsWith(QStringLiteral("XAUTHORITY=")))
                m_trustedAuthority = line.mid(11);
            if (line.startsWith(QStringLiteral("STATE=")))
                m_state = line.mid(6);
        }
        // The test's own checks see every window: the display's trusted cookie.
        qputenv("XAUTHORITY", m_trustedAuthority.toLocal8Bit());
    }

    ~StationSandbox()
    {
        if (m_display > 0)
            sandbox({QStringLiteral("down")});
    }

    StationSandbox(const StationSandbox &) = delete;
    StationSandbox &operator=(const StationSandbox &) = delete;

    bool isUp() const { return m_up; }
    QString startError() const { return m_startError; }
    QString displayName() const { return QStringLiteral(":%1").arg(m_display); }
    QString stateFile(const QString &name) const { return QDir(m_state).filePath(name); }
    QString customerAuthority() const { return stateFile(QStringLiteral("customer/xauthority")); }

    // A shell command as the customer, in the session's untrusted authority (or, `trusted`,
    // with the display's own cookie, as every customer program had it before).
    Result customer(const QString &command, bool trusted = false, int waitMs = WAIT_MS) const
    {
        QStringList arguments{QStringLiteral("exec")};
        if (trusted)
            arguments += QStringLiteral("--trusted");
        arguments += {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), command};
        return sandbox(arguments, waitMs);
    }

    // A customer program left running; its process is the program itself.
    std::unique_ptr<QProcess> startCustomer(const QString &command, bool trusted = false) const
    {
        auto process = std::make_unique<QProcess>();
        QStringList arguments{sandboxScript(), QStringLiteral("--display"), QString::number(m_display),
                              QStringLiteral("exec")};
        if (trusted)
            arguments += QStringLiteral("--trusted");
        arguments += {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), command};
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral("bash"), arguments);
        process->waitForStarted(WAIT_MS);
        return process;
    }

    Result restartStation() const { return sandbox({QStringLiteral("restart-station")}); }

    // A signed command from the café server; true once the station has carried it out (it
    // answers the PROGLISTRUNNING that follows only after). An empty one: that alone.
    bool command(const QByteArray &text)
    {
        while (m_server.hasPendingDatagrams())
            m_server.receiveDatagram();
        QList<QByteArray> datagrams{QByteArray("PROGLISTRUNNING")};
        if (!text.isEmpty())
            datagrams.prepend(text);
        for (const QByteArray &datagram : std::as_const(datagrams)) {
            const QByteArray signedDatagram = m_signer.sign(datagram, SignedMessage::Direction::Command, m_station);
            m_server.writeDatagram(signedDatagram, m_station, port(PortId::ClientCommand));
        }
        return nextStationAnswer(m_server, WAIT_MS).has_value();
    }

    // Waits until the station answers commands (it has read its key and bound its socket);
    // asks for nothing that changes the station.
    bool waitForStation()
    {
        return ProgramProcess::waitUntil([&] { return command({}); }, START_WAIT_MS);
    }

    QString stationLog() const { return readFile(QStringLiteral("station.log")); }
    QString sessionsLog() const { return readFile(QStringLiteral("sessions.log")); }
    int stationStarts() const { return readFile(QStringLiteral("station-starts.log")).count(u'\n'); }
    int sessionsStarted() const { return sessionsLog().count(QStringLiteral(" starting ")); }
    // When the customer's session `number` (from 1) started, in ms since the epoch; 0: not yet.
    qint64 sessionStart(int number) const
    {
        const QString prefix = QStringLiteral("customer session %1 starting ").arg(number);
        for (const QString &line : sessionsLog().split(u'\n')) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).toLongLong();
        }
        return 0;
    }
    // True once session `number` has narrowed its authority (its programs may start).
    bool sessionReady(int number) const
    {
        return sessionsStarted() >= number
            && readFile(QStringLiteral("customer.log")).count(QStringLiteral("untrusted X clients")) >= number;
    }

private:
    static QString sandboxScript()
    {
        return QDir(kuvSourceDir()).filePath(QStringLiteral("scripts/station-sandbox.sh"));
    }

    Result sandbox(QStringList arguments, int waitMs = START_WAIT_MS) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        arguments = QStringList{sandboxScript(), QStringLiteral("--display"), QString::number(m_display),
                                QStringLiteral("--wm"), m_manager} + arguments;
        process.start(QStringLiteral("bash"), arguments);
        if (!process.waitForFinished(waitMs)) {
            process.kill();
            process.waitForFinished();
            return {-1, QString::fromLocal8Bit(process.readAll())};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAll())};
    }

    QString readFile(const QString &name) const
    {
        QFile file(stateFile(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QHostAddress m_station;
    SystemClock m_clock;
    CafeKey m_key;
    MessageSigner m_signer;
    QTemporaryDir m_folder;
    QUdpSocket m_server;
    int m_display = 0;
    QString m_manager = QStringLiteral("none");
    bool m_up = false;
    QString m_startError;
    QString m_trustedAuthority;
    QString m_state;
};
