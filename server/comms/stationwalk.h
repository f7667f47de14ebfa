#pragma once

#include "common/ports.h"
#include "server/comms/stationaddress.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kuv {

class ClientChannel;

// Whether a walk over the stations sends to every station or only to the one shown as the
// currently selected computer.
enum class WalkScope { SelectedOnly, All };

// One command of a walk over the stations: what each station is sent, what the status bar
// shows while the walk waits for the answers, and where it goes (unset: the channel's remote
// port). An empty datagram sends nothing.
struct WalkCommand {
    QByteArray datagram;
    QString statusLabel;
    std::optional<PortId> target = std::nullopt;
};

// A walk over the chosen stations as a job: the command goes to every station at once, in
// their stored order, in the walk's first turn of the event loop; then the walk waits for the
// answers of the stations that acknowledge (numbered delivery, with its resends) and ends when
// every one has answered or been given up. A station that does not acknowledge (or the updater
// port) is sent the command once and has nothing to answer. The tick, station requests and
// web requests go on meanwhile. "Abort Connecting" (abort()) ends the wait at once and stops
// the resends of the commands still unanswered. The client channel makes and owns walks, one
// at a time (ClientChannel::WalkStations).
class StationWalk : public QObject
{
    Q_OBJECT
public:
    enum class Result { Completed, Aborted };
    Q_ENUM(Result)

    StationWalk(ClientChannel &channel, QList<StationAddress> stations, WalkCommand command,
                QObject *parent = nullptr);

    // Ends the walk now; the commands not answered yet are sent no more.
    void abort();
    bool isRunning() const { return !m_finished; }

    int stationCount() const { return int(m_stations.size()); }
    // Of the stations that acknowledge: how many the walk waits for, and how many answered.
    int awaitedCount() const { return m_awaitedCount; }
    int answeredCount() const { return m_answered; }

Q_SIGNALS:
    // The command has gone to every station (`sent`), then again each time one of the awaited
    // stations answered or was given up: `answered` of `awaited` have answered.
    void progress(int answered, int awaited, int sent);
    void finished(kuv::StationWalk::Result result);

private:
    void sendToAll();
    void settle(const QString &ip, qint64 number, bool answered);
    void showProgress();
    void finish(Result result);

    ClientChannel &m_channel;
    QList<StationAddress> m_stations;
    WalkCommand m_command;
    // The numbered commands still unanswered: number -> station address.
    QHash<qint64, QString> m_awaiting;
    int m_awaitedCount = 0;
    int m_answered = 0;
    int m_sent = 0;
    bool m_finished = false;
};

} // namespace kuv
