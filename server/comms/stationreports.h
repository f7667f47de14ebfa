#pragma once

#include "common/protocolstatereport.h"
#include "server/stations/stationlinks.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>

#include <optional>

class Clock;

namespace kuv {

class ActivityLog;
class ClientChannel;

// What the stations say about themselves, put to use: their reports, acknowledgements and
// refusals keep their links (StationLinks) and the activity log says each change of a link
// once; a station that disagrees with its PC row, read fresh, is sent what brings it back
// (stationCorrection), one log line each, unless a command to it still waits for its
// answer. A station that has just started is given its running usage. The row is never
// written here: it stays the truth for money.
class StationReports : public QObject
{
    Q_OBJECT
public:
    // How often the links are checked for stations that fell silent.
    static constexpr int SILENCE_CHECK_MS = 5000;

    StationReports(ClientChannel &channel, StationLinks &links, const QSqlDatabase &cafe,
                   const Clock &clock, ActivityLog &log, QObject *parent = nullptr);

    // Marks offline the stations silent too long; the timer calls it, tests call it at once.
    void checkSilence();

private:
    void onReport(const QString &ip, const StationStateReport &report);
    void onAcknowledgement(const QString &ip);
    void onRefusal(const QString &ip, StationLink::Reason reason, std::optional<qint64> offset);
    void correct(const QString &ip, const StationStateReport &report, const QDateTime &receivedAt);
    void logChange(const QString &ip, const StationLink &link, const StationLink &before);
    QString nameOf(const QString &ip) const;

    ClientChannel &m_channel;
    StationLinks &m_links;
    QSqlDatabase m_cafe;
    const Clock &m_clock;
    ActivityLog &m_log;
    QTimer m_silenceCheck;
};

} // namespace kuv
