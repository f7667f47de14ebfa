#pragma once

#include "server/stations/consoleinputs.h"
#include "server/stations/usagerecord.h"

#include <QObject>
#include <QString>

#include <functional>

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
};

// The operations on stations: start, stop, the usage record, the time-keeping tick and the
// station table check. Each takes the station by its key (PcRow::id) and the console's
// inputs as values, reads the row fresh and writes it back, so the console and the web
// console run the same code. Every operation switches the tick off while it works and on at
// its end, whatever path it leaves by; a failed database step is skipped and written to the
// kuv.stations log.
class StationOperations : public QObject
{
    Q_OBJECT
public:
    using InputsSource = std::function<ConsoleInputs()>;

    // Rows of usages started without minutes carry this SETMIN: open time, charged by use.
    static constexpr double OPEN_TIME_MINUTES = 9999;

    StationOperations(ServerContext &context, StationCommandSender &sender,
                      QObject *parent = nullptr);

    // Where the tick and the check read the console's inputs when a usage ends by itself. By
    // default: the logged-in user name and the default rate as stored.
    void setInputsSource(InputsSource source);
    ConsoleInputs currentInputs() const;
    // Inputs holding only the logged-in user name.
    ConsoleInputs sessionInputs() const;

    // Starts a new usage on an idle station, or restarts (continues) one in use, adding the
    // minutes box's paid or free minutes to an anonymous usage; sends "START" and the
    // minutes to the station. `rateArgument` below 1 asks for no particular rate.
    StartOutcome StartStation(qint64 stationId, qint16 rateArgument, const ConsoleInputs &inputs);

    // Ends the station's usage with its usage record and sends "LOCK", also to an idle
    // station.
    void StopStation(qint64 stationId, const ConsoleInputs &inputs);

    // Charges the usage in one usage record, deducts a member's minutes and clears the
    // station with `status`, all or nothing. Also used by the member logout.
    UsageRecordOutcome RecordUsage(qint64 stationId, const QString &status,
                                   const ConsoleInputs &inputs);

    // One time-keeping tick: brings every station in use up to date and ends the usages
    // whose time has run out. A tick that finds another one still walking the table (the
    // walk yields to the console as it goes) does nothing.
    void Tick();
    bool tickWalking() const { return m_walking; }

    // Run once when the console starts: repairs the table, brings the usages up to date,
    // discards inconsistent ones and switches the tick on.
    void StationTableCheck();

    // The rate picked in the rate selection for the station, in use or not; the rate in the
    // row when the usage ends is the one charged.
    bool SelectRate(qint64 stationId, double rate);

Q_SIGNALS:
    // Station rows changed: the grid re-reads them and keeps the operator's selected station.
    void stationsChanged();

private:
    void startNewUsage(PcRow &row, qint16 rateArgument, const ConsoleInputs &inputs,
                       StartOutcome &outcome);
    void restartUsage(PcRow &row, const ConsoleInputs &inputs, StartOutcome &outcome);
    void sendToStation(const PcRow &row, const QByteArray &datagram);
    UsageRecordOutcome recordUsage(const PcRow &row, const QString &status,
                                   const ConsoleInputs &inputs);
    enum class TimeKept { Updated, UsageEnded };
    // One usage of a walk over the stations: its update at `walkedAt` is added to `updates`,
    // or it ends when its time is up.
    TimeKept keepTime(const RunningUsage &usage, const StoredMoment &walkedAt,
                  QList<TimeUpdate> &updates);
    void endTimedOutUsage(qint64 stationId);
    void writeUpdates(const QList<TimeUpdate> &updates);
    QDateTime now() const;

    ServerContext &m_context;
    StationCommandSender &m_sender;
    InputsSource m_inputs;
    bool m_walking = false;
};

} // namespace kuv
