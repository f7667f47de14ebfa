#pragma once

#include "common/result.h"
#include "server/comms/neighbourtable.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QUdpSocket>

class Clock;

namespace kuv {

class ActivityLog;

// Wakes stations that are switched off: a Wake-on-LAN magic packet for each station's
// hardware address (PC.MAC) goes to the café's broadcast address (global variable
// WAKEBROADCAST; without it, the broadcast address of the server's own subnet) on UDP port
// WAKEPORT (9 without it). A station's address is typed in, or learnt from the network once
// the station reports while it has none. When a woken station's program reports, the log
// says it answered.
class StationWaker : public QObject
{
    Q_OBJECT
public:
    static inline const QString BROADCAST_VARIABLE = QStringLiteral("WAKEBROADCAST");
    static inline const QString PORT_VARIABLE = QStringLiteral("WAKEPORT");
    static constexpr quint16 DEFAULT_PORT = 9;
    // How long a woken station is waited for: a cold start and the station program's start.
    static constexpr int ANSWER_WAIT_SECONDS = 600;

    // The outcome of one station's wake.
    struct Outcome {
        enum class Kind { Sent, NoHardwareAddress, NotSent };
        QString pcNo;
        Kind kind = Kind::NotSent;
        QString hardwareAddress;
        QString detail; // why it was not sent

        bool operator==(const Outcome &) const = default;
    };

    // Where the packets go.
    struct Target {
        QHostAddress address;
        quint16 port = DEFAULT_PORT;
    };

    StationWaker(const QSqlDatabase &cafe, const Clock &clock, ActivityLog &log,
                 QHostAddress serverAddress, QObject *parent = nullptr);

    void setNeighbourTable(NeighbourTable table) { m_neighbours = std::move(table); }
    const QSqlDatabase &cafe() const { return m_cafe; }

    // Wakes the stations named (every station for an empty list); nothing with the reason
    // when the station list cannot be read or a name is no station.
    Result<QList<Outcome>> wake(const QStringList &pcNos = {});

    // The packets' address and port as the settings and the server's address give them.
    Target target() const;

    // A station's program reported from `ip`: a woken station has answered; a station
    // without a hardware address gets the one the network knows for it.
    void stationHeard(const QString &ip);

    // Sets a station's hardware address as typed; an empty text clears it.
    static Result<void> setHardwareAddress(const QSqlDatabase &cafe, const QString &pcNo,
                                           const QString &typed);
    // The default target: the broadcast address of the subnet that holds `serverAddress`,
    // or of the first subnet of the machine that has one when the server listens on every
    // address; the limited broadcast 255.255.255.255 when none is found.
    static QHostAddress subnetBroadcast(const QHostAddress &serverAddress);

Q_SIGNALS:
    void stationAnswered(const QString &pcNo);

private:
    struct Awaited {
        QString pcNo;
        QDateTime sentAt;
    };

    Outcome wakeOne(const QString &pcNo, const QString &ip, const QString &mac, const Target &to);
    void learn(const QString &ip);

    QSqlDatabase m_cafe;
    const Clock &m_clock;
    ActivityLog &m_log;
    QHostAddress m_serverAddress;
    NeighbourTable m_neighbours;
    QUdpSocket m_socket;
    QHash<QString, Awaited> m_awaited; // by station address
};

} // namespace kuv
