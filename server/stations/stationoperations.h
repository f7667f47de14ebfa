#pragma once

#include "server/stations/consoleinputs.h"
#include "server/stations/memberusage.h"
#include "server/stations/pausestation.h"
#include "server/stations/removestation.h"
#include "server/stations/stationqueue.h"
#include "server/stations/stationtransfer.h"
#include "server/stations/usagerecord.h"

#include "common/result.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kuv {

class StationCommandSender;
struct PcRow;
struct RunningUsage;
struct StoredMoment;
struct ServerContext;
struct TimeUpdate;

// What a start leaves for the console to show.
struct StartOutcome {
    QString minutesBox;     // the minutes box's text afterwards: "0" once added minutes are used
    qint64 minutesSent = 0; // the number after "START" in the datagram
    bool queued = false;    // the station is busy in a transfer: the start follows it
};

enum class MemberStartOutcome {
    Started,
    StationBusy, // the station is busy in a transfer: the login is refused, nothing changed
};

// What a caller that cannot wait tells the operator about an operation queued behind a transfer.
QString queuedBehindTransferText(const QString &pcNo);

// The station service: the one writer of a station's lifecycle. Anonymous, member and ticket
// starts, added minutes, stop, time's up, pause and continue, transfer, logout and removal
// all go through it, from the console, the request handler, the web pages and the API alike.
// Each takes the station by its key (PcRow::id) and the console's inputs as values, reads the
// row fresh and writes it back. Every operation switches the tick off while it works and on
// at its end, whatever path it leaves by; a failed database step is skipped and written to
// the kuv.stations log.
//
// Operations on one station never interleave: while a transfer holds its two stations (until
// the target's START has gone), any other operation on either waits in line and is carried
// out after it, in the order it came; its caller learns that it was queued. No operation
// waits for a station: commands go out through StationCommandSender at once.
class StationOperations : public QObject
{
    Q_OBJECT
public:
    using InputsSource = std::function<ConsoleInputs()>;

    // Rows of usages started without minutes carry this SETMIN: open time, charged by use.
    static constexpr double OPEN_TIME_MINUTES = 9999;
    static constexpr qint64 OPEN_ENDED_MINUTES = MemberStart::OPEN_ENDED_MINUTES;
    // The global variable that makes Pause lock the station and Continue give it back.
    static inline const QString PAUSE_LOCKS_VARIABLE = QStringLiteral("PAUSE_LOCKS_STATION");

    StationOperations(ServerContext &context, StationCommandSender &sender,
                      QObject *parent = nullptr);

    // Where the tick and the check read the console's inputs when a usage ends by itself. By
    // default: the logged-in user name and the default rate as stored.
    void setInputsSource(InputsSource source);
    ConsoleInputs currentInputs() const;
    // Inputs holding only the logged-in user name.
    ConsoleInputs sessionInputs() const;

    // How long a transfer's target waits for its START after the source's LOCK.
    void setTransferStartDelay(int ms) { m_transferStartDelayMs = ms; }

    // The station is held by a running transfer or has operations waiting behind one.
    bool busy(qint64 stationId) const { return m_queue.busy(stationId); }

    // Starts a new usage on an idle station, or restarts (continues) one in use, adding the
    // minutes box's paid or free minutes to an anonymous usage; sends "START" and the
    // minutes to the station. `rateArgument` below 1 asks for no particular rate. Continuing
    // a paused usage while PAUSE_LOCKS_STATION is 1 gives a member's or ticket's station
    // "RESUME" with its minutes and name instead, so it shows its logout again.
    StartOutcome StartStation(qint64 stationId, qint16 rateArgument, const ConsoleInputs &inputs);

    // Starts the usage of a member or ticket whose login was accepted, ending any usage the
    // station still had first; a station the table does not know is added under its address.
    // The row holds the usage before the caller answers the station.
    Result<MemberStartOutcome> StartMemberUsage(const MemberStart &start);

    // Ends the station's usage with its usage record and sends "LOCK", also to an idle
    // station.
    StationQueue::Ran StopStation(qint64 stationId, const ConsoleInputs &inputs);

    // A member's logout from the station at `moment` (a logout the station held while the
    // server was away is earlier than now). It ends the station's usage only when that usage
    // is the member's and began before the logout; the usage is charged up to `moment`,
    // whatever the tick has counted since. Anything else is left as it is. Failure: the
    // usage could not be recorded and still runs.
    Result<void> LogoutMember(qint64 stationId, const QString &user, const QDateTime &moment);

    // Pauses the station's usage (kuv::PauseStation); while PAUSE_LOCKS_STATION is 1 the
    // station is also sent "LOCK". Continuing is a start of the paused station.
    PauseOutcome PauseStation(qint64 stationId);

    // Moves the usage of the station with key `sourceId` to the station named `targetName`
    // (compared trimmed): the rows move in one transaction at once, the source is sent
    // "LOCK" at once and the target "START" with the remaining minutes a moment later
    // (StationTransfer); the outcome is known as soon as the rows have moved. A transfer that
    // would be refused is refused at once, even while one of its stations is busy.
    TransferOutcome TransferUsage(qint64 sourceId, const QString &targetName);

    // Removes the idle station for the chief administrator (kuv::RemoveStation).
    RemoveStationOutcome RemoveStation(qint64 stationId, const QString &userName);

    // Charges the usage in one usage record, deducts a member's minutes and clears the
    // station with `status`, all or nothing.
    UsageRecordOutcome RecordUsage(qint64 stationId, const QString &status,
                                   const ConsoleInputs &inputs);

    // One time-keeping tick: brings every station in use up to date and ends the usages
    // whose time has run out. A station busy in a transfer is left to the next tick.
    void Tick();

    // Run once when the console starts: repairs the table, brings the usages up to date,
    // discards inconsistent ones and switches the tick on.
    void StationTableCheck();

    // The rate picked in the rate selection for the station, in use or not; the rate in the
    // row when the usage ends is the one charged.
    bool SelectRate(qint64 stationId, Money rate);

Q_SIGNALS:
    // Station rows changed: the grid re-reads them and keeps the operator's selected station.
    void stationsChanged();

private:
    StartOutcome startNow(qint64 stationId, qint16 rateArgument, const ConsoleInputs &inputs);
    // The rate a usage starts with on a station without a rate of its own: its zone's, or
    // the café's default.
    Money rateWithoutOwn(qint64 stationId) const;
    void startNewUsage(PcRow &row, qint16 rateArgument, const ConsoleInputs &inputs,
                       StartOutcome &outcome);
    void restartUsage(PcRow &row, const ConsoleInputs &inputs, StartOutcome &outcome);
    QByteArray continueCommand(const PcRow &row, qint64 minutes) const;
    // START, or RESUME with the member for a member's or ticket's usage on a station that takes it.
    QByteArray usageCommand(const PcRow &usage, const QString &ip, qint64 minutes) const;
    bool pauseLocksStation() const;
    Result<void> writeMemberUsage(const std::optional<PcRow> &station, const MemberStart &start);
    void stopNow(qint64 stationId, const ConsoleInputs &inputs);
    Result<void> logoutNow(qint64 stationId, const QString &user, const QDateTime &moment);
    PauseOutcome pauseNow(qint64 stationId);
    TransferOutcome transferNow(qint64 sourceId, const QString &targetName);
    void runTransferJob(const PcRow &source, const PcRow &target);
    void sendToStation(const PcRow &row, const QByteArray &datagram);
    void releasePresence(const QString &member);
    UsageRecordOutcome recordUsage(const PcRow &row, const QString &status,
                                   const ConsoleInputs &inputs);
    // One usage of a walk over the stations: its update at `walkedAt` is added to `updates`,
    // or it ends when its time is up.
    void keepTime(const RunningUsage &usage, const StoredMoment &walkedAt,
                  QList<TimeUpdate> &updates);
    void endTimedOutUsage(qint64 stationId);
    void writeUpdates(const QList<TimeUpdate> &updates);
    QDateTime now() const;

    ServerContext &m_context;
    StationCommandSender &m_sender;
    InputsSource m_inputs;
    StationQueue m_queue;
    int m_transferStartDelayMs = StationTransfer::START_DELAY_MS;
};

} // namespace kuv
