/*
 * Carries the channel's signals into the station links, stamped with the server's clock, and turns
 * each change of a link into a line of the activity log. A report takes a second path as well: it
 * is compared with the station's PC row, and a correction goes back over the same channel. A timer
 * drives the silence check, since a silent station raises no signal. The channel, links, clock and
 * log are held by reference and must outlive this object.
 */
#include "server/comms/stationreports.h"

#include "common/clock.h"
#include "server/comms/clientchannel.h"
#include "server/comms/commanddelivery.h"
#include "server/core/activitylog.h"
#include "server/stations/pctable.h"
#include "server/stations/stationcorrection.h"

#include <QLoggingCategory>

namespace kuv {

Q_LOGGING_CATEGORY(lcStationReports, "kuv.stationreports")

using State = StationLink::State;

StationReports::StationReports(ClientChannel &channel, StationLinks &links, const QSqlDatabase &cafe,
                               const Clock &clock, ActivityLog &log, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
    , m_links(links)
    , m_cafe(cafe)
    , m_clock(clock)
    , m_log(log)
{
    connect(&channel, &ClientChannel::stateReported, this, &StationReports::onReport);
    connect(&channel, &ClientChannel::acknowledgementReceived, this, &StationReports::onAcknowledgement);
    connect(&channel, &ClientChannel::stationRefused, this, &StationReports::onRefusal);
    // Connected once, here: a delivery given to the channel after this constructor would not have
    // its unreachable stations noted.
    if (CommandDelivery *delivery = channel.delivery())
        connect(delivery, &CommandDelivery::unreachable, &links, &StationLinks::unreachable);
    connect(&links, &StationLinks::linkChanged, this, &StationReports::logChange);
    connect(&m_silenceCheck, &QTimer::timeout, this, &StationReports::checkSilence);
    // At 5000 ms a check, a station is marked offline up to about 5 s after its silence limit has
    // passed.
    m_silenceCheck.start(SILENCE_CHECK_MS);
}

void StationReports::checkSilence()
{
    m_links.checkSilence(m_clock.now());
}

void StationReports::onReport(const QString &ip, const StationStateReport &report)
{
    // One instant serves both steps, so the link and the correction judge the report by the same
    // time.
    const QDateTime receivedAt = m_clock.now();
    m_links.reportAccepted(ip, report, receivedAt);
    correct(ip, report, receivedAt);
}

void StationReports::onAcknowledgement(const QString &ip)
{
    m_links.acknowledged(ip, m_clock.now());
}

void StationReports::onRefusal(const QString &ip, StationLink::Reason reason,
                               std::optional<qint64> offset)
{
    // A refusal touches the link only; it never reaches correct(), so text that failed its check
    // cannot bring about a command.
    m_links.refused(ip, reason, m_clock.now(), offset);
}

void StationReports::correct(const QString &ip, const StationStateReport &report,
                             const QDateTime &receivedAt)
{
    // A command on its way may be what the report has not seen yet.
    const CommandDelivery *delivery = m_channel.delivery();
    if (delivery && delivery->hasPending(ip))
        return;
    const Result<QList<PcRow>> rows = PcTable::readByIp(m_cafe, ip);
    // An unreadable table sends no correction; the next report tries again.
    if (!rows) {
        qCWarning(lcStationReports) << "station" << ip << "not read:" << rows.error();
        return;
    }
    // A station the table does not hold is none of the café's.
    if (rows->isEmpty())
        return;
    // Should several rows hold the same address, only the first is compared.
    const PcRow &row = rows->first();
    const std::optional<StationCorrection> correction =
        stationCorrection(row, report, pauseLocksOf(m_cafe), receivedAt);
    if (!correction)
        return;
    // Logged before it is sent, so the line tells of the attempt and not of its success.
    m_log.LogWindow(QStringLiteral("Correction -> ") + row.pcNo.trimmed() + u' '
                    + correction->disagreement + QStringLiteral(": ")
                    + QString::fromLatin1(correction->command));
    m_channel.sendToStationProgram(ip, correction->command);
}

QString StationReports::nameOf(const QString &ip) const
{
    const Result<QList<PcRow>> rows = PcTable::readByIp(m_cafe, ip);
    // Falls back to the address when the read fails or no row holds it, so a log line can still
    // name the station.
    return rows && !rows->isEmpty() ? rows->first().pcNo.trimmed() : ip;
}

void StationReports::logChange(const QString &ip, const StationLink &link, const StationLink &before)
{
    const QString station = QStringLiteral("Station ") + nameOf(ip);
    switch (link.state) {
    case State::Online:
        // The first report of a station is no news.
        if (before.state != State::Unknown)
            m_log.LogWindow(station + QStringLiteral(" is back online"));
        return;
    case State::Offline:
        // Every reason but Unreachable is worded as silence.
        m_log.LogWindow(link.reason == StationLink::Reason::Unreachable
                            ? station + QStringLiteral(" does not answer: unreachable")
                            : station + QStringLiteral(" is offline: no report for %1 s")
                                            .arg(StationLinks::SILENCE_SECONDS));
        return;
    case State::Refusing:
        m_log.LogWindow(station + QStringLiteral(" is ") + link.summary());
        return;
    case State::Unknown:
        return;
    }
}

} // namespace kuv
