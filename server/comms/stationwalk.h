#pragma once

#include "common/ports.h"
#include "server/comms/stationaddress.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace kuv {

class ClientChannel;

// Whether a walk over the stations sends to every station or only to the one shown as the
// currently selected computer.
enum class WalkScope { SelectedOnly, All };

// One command of a walk over the stations: what each station is sent, what the status bar
// shows after the station's name, how long the walk stays at each station before the next,
// and where it goes (unset: the channel's remote port). An empty datagram sends nothing and
// only stays.
struct WalkCommand {
    static constexpr double DEFAULT_STEP_SECONDS = 1.0;

    QByteArray datagram;
    QString statusLabel;
    double stepSeconds = DEFAULT_STEP_SECONDS;
    std::optional<PortId> target = std::nullopt;
};

// A walk over a snapshot of the stations as a job: one station per step, a timer between
// the stations, so that the tick, station requests and web requests go on meanwhile. It
// starts in the next turn of the event loop, so a caller always sees its signals. "Abort
// Connecting" (abort()) lets the current station's step run out and then ends the walk.
// The client channel makes and owns walks, one at a time (ClientChannel::WalkStations).
class StationWalk : public QObject
{
    Q_OBJECT
public:
    enum class Result { Completed, Aborted };
    Q_ENUM(Result)

    StationWalk(ClientChannel &channel, QList<StationAddress> stations, WalkCommand command,
                WalkScope scope, QString selectedName, QObject *parent = nullptr);

    // Stops the walk after the station it is at.
    void abort() { m_abortRequested = true; }
    bool abortRequested() const { return m_abortRequested; }
    bool isRunning() const { return !m_finished; }

Q_SIGNALS:
    // A station was reached (and sent the command): its name, its place in the walk's
    // stations (from 0) and how many stations the walk goes over.
    void progress(const QString &station, int index, int count);
    void finished(kuv::StationWalk::Result result);

private:
    void visitNext();
    void stepOver();
    void finish(Result result);
    bool chosen(const StationAddress &station) const;

    ClientChannel &m_channel;
    QList<StationAddress> m_stations;
    WalkCommand m_command;
    WalkScope m_scope;
    QString m_selectedName;
    qsizetype m_next = 0;
    QTimer m_step;
    bool m_abortRequested = false;
    bool m_finished = false;
};

} // namespace kuv
