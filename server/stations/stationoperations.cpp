/*
 * Carries out the console's operations on stations: it reads the PC row, works out the usage's
 * minutes, writes the row and sends the station its command. Operations that may meet a running
 * transfer first ask m_queue, which either takes the job for later or lets the matching "Now"
 * method run at once; a member's login is refused instead, and Tick() passes busy stations by. A
 * stop, a logout and a time-up all charge through recordUsage(). stationsChanged() is emitted once
 * the table may have changed.
 */
#include "server/stations/stationoperations.h"

#include "common/clock.h"
#include "common/logtext.h"
#include "common/numbertext.h"
#include "common/rounding.h"
#include "common/val.h"
#include "server/core/activitylog.h"
#include "server/core/announcer.h"
#include "server/core/servercontext.h"
#include "server/core/statustext.h"
#include "server/core/ticktimer.h"
#include "server/stations/chargeterms.h"
#include "server/stations/clearstation.h"
#include "server/stations/memberusage.h"
#include "server/stations/pauselocks.h"
#include "server/stations/pausespans.h"
#include "server/stations/memberpresence.h"
#include "server/stations/pctable.h"
#include "server/stations/rates.h"
#include "server/stations/rateschedule.h"
#include "server/stations/stationcommandsender.h"
#include "server/stations/stationslog.h"
#include "server/stations/stationstatus.h"
#include "server/stations/stationtablecheck.h"
#include "server/stations/timeupdate.h"
#include "server/stations/usagecommand.h"
#include "server/stations/usagemove.h"
#include "server/tickets/tickettable.h"

namespace kuv {

namespace {

// Stands in the member column of a usage started from the console, together with a member flag of
// 0.
const QString ANONYMOUS = QStringLiteral("Anonymous");

void warn(const char *step, const QString &error)
{
    qCWarning(lcStations) << step << error;
}

// Keeps "&New Client" and "&Quick Start" disabled for the lifetime of an operation.
class StationButtonsOff
{
public:
    // The destructor gives the buttons back on every way out, early returns included. It switches
    // them on rather than restoring an earlier state, so two of these should not overlap.
    explicit StationButtonsOff(StationCommandSender &sender)
        : m_sender(sender)
    {
        m_sender.setStationButtonsEnabled(false);
    }
    ~StationButtonsOff() { m_sender.setStationButtonsEnabled(true); }
    StationButtonsOff(const StationButtonsOff &) = delete;
    StationButtonsOff &operator=(const StationButtonsOff &) = delete;

private:
    StationCommandSender &m_sender;
};

} // namespace

QString queuedBehindTransferText(const QString &pcNo)
{
    return pcNo.trimmed()
           + QStringLiteral(" is busy in a running transfer: the operation follows when it is over.");
}

StationOperations::StationOperations(ServerContext &context, StationCommandSender &sender,
                                     QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_sender(sender)
{
    // Stands until setInputsSource() replaces it. The default rate is read at each call, so a
    // changed rate counts from the next operation on.
    m_inputs = [this] {
        ConsoleInputs inputs = sessionInputs();
        inputs.defaultRate = Rates::DefaultRatePerHr(m_context.cafe);
        return inputs;
    };
}

// Without a session the user name keeps its default; recordUsage() puts NOBODY in place of a blank
// one.
ConsoleInputs StationOperations::sessionInputs() const
{
    ConsoleInputs inputs;
    if (m_context.session)
        inputs.userName = m_context.session->userName;
    return inputs;
}

// Serves the operations that are handed no inputs of their own: member logins that end a running
// usage, logouts and usages whose time is up. They ask the source at the moment they record.
void StationOperations::setInputsSource(InputsSource source)
{
    m_inputs = std::move(source);
}

ConsoleInputs StationOperations::currentInputs() const
{
    return m_inputs();
}

QDateTime StationOperations::now() const
{
    // The table keeps whole seconds; so does every difference worked out from it.
    const QDateTime t = m_context.clock->now();
    // Cuts the milliseconds off instead of rounding, so the result is never ahead of the clock:
    // 12:00:05.730 becomes 12:00:05.000.
    return t.addMSecs(-t.time().msec());
}

// --- Start ---------------------------------------------------------------------------------

StartOutcome StationOperations::StartStation(qint64 stationId, qint16 rateArgument,
                                             const ConsoleInputs &inputs)
{
    // The job captures copies, since it may run long after this call has returned: a queued start
    // uses the minutes as they were typed now, but reads the station's row only when it runs. The
    // caller meanwhile gets its minutes box back unchanged, with 0 minutes sent.
    if (m_queue.queueIfBusy({stationId}, [=, this] { startNow(stationId, rateArgument, inputs); }))
        return StartOutcome{inputs.minutesBox, 0, true};
    return startNow(stationId, rateArgument, inputs);
}

// The rate for a station whose row holds none, taken from the charge terms that apply to this
// station.
Money StationOperations::rateWithoutOwn(qint64 stationId) const
{
    return ChargeTerms::read(m_context.cafe).forStation(m_context.cafe, stationId).defaultRate;
}

// Does the start once no transfer holds the station. Both guards are taken before the row is read
// and last until the return, so they also cover the early return for an unreadable row. The
// outcome starts with the box as typed; only restartUsage() resets it.
StartOutcome StationOperations::startNow(qint64 stationId, qint16 rateArgument,
                                         const ConsoleInputs &inputs)
{
    StationButtonsOff buttons(m_sender);
    TickPause pause(*m_context.tick);
    StartOutcome outcome{inputs.minutesBox, 0};
    Result<PcRow> row = PcTable::read(m_context.cafe, stationId);
    if (!row) {
        warn("start: station not read:", row.error());
        return outcome;
    }
    m_context.status->setText(QStringLiteral("Wait starting computer ..... ") + row->ip);
    // Start on a station in use continues its usage, with a pause ended and any typed minutes
    // added; on an idle one it begins a new usage.
    if (row->inUse())
        restartUsage(*row, inputs, outcome);
    else
        startNewUsage(*row, rateArgument, inputs, outcome);
    Q_EMIT stationsChanged();
    m_context.status->clear();
    return outcome;
}

// Works in three steps: settle rate and minutes and write them, send the start command, then write
// the running usage. The minutes sent are kept in `outcome`, because the row's remaining time is
// set from the same number.
void StationOperations::startNewUsage(PcRow &row, qint16 rateArgument,
                                      const ConsoleInputs &inputs, StartOutcome &outcome)
{
    const double box = Val(inputs.minutesBox);
    PcFields chosen;
    // A rate already in the row wins. Otherwise an argument of 1 or more is taken as a whole
    // amount, and anything lower falls back to the default rate.
    if (!(row.ratePerHour > Money())) {
        row.ratePerHour = rateArgument >= 1
            ? Money::fromWhole(rateArgument).value_or(Money())
            : rateWithoutOwn(row.id);
        chosen.append({PcColumn::RATEPERHOUR, row.ratePerHour.toDouble()});
    }
    // Neither the row nor the box names a length, so the usage gets the open-time minutes. This
    // has to come before the next test, which needs a box above 0 and so cannot apply as well.
    if (row.setMin == 0 && box == 0) {
        row.setMin = OPEN_TIME_MINUTES;
        chosen.append({PcColumn::SETMIN, row.setMin});
    }
    // Additional minutes typed for a station without I. Min are what the operator sells: the
    // usage gets them, rather than 0 minutes that end at once.
    if (row.setMin == 0 && box > 0 && inputs.minuteKind == MinuteKind::Additional) {
        row.setMin = box;
        chosen.append({PcColumn::SETMIN, row.setMin});
    }
    if (const Result<void> written = PcTable::update(m_context.cafe, row.id, chosen); !written)
        warn("start: rate and minutes not written:", written.error());

    // Free minutes lengthen the usage but stay apart from the initial ones: 60 in the row and 15
    // free send 75, with SETMIN left at 60 and FREEMIN set to 15. Additional minutes do not
    // lengthen a row that already has initial minutes: 60 and 15 additional send 60.
    const bool freeMinutes = inputs.minuteKind == MinuteKind::Free && box > 0;
    outcome.minutesSent = qint64(roundWhole(freeMinutes ? row.setMin + box : row.setMin));
    m_context.log->LogWindow(QStringLiteral("Start -> ") + row.pcNo
                             + QStringLiteral(" Initial Minutes ") + minutesText(row.setMin));
    sendToStation(row, startCommand(outcome.minutesSent));

    // One reading serves both the start and the pause list, so the two cannot differ by a second.
    const QDateTime startedAt = now();
    PcFields started{
        {PcColumn::STATUS, StationStatus::STARTED},
        {PcColumn::START, pcDateTimeValue(startedAt)},
        {PcColumn::PAUSES, PauseSpans::startedAt(startedAt)},
        {PcColumn::REMAIN, double(outcome.minutesSent)},
        {PcColumn::MEMBER, ANONYMOUS},
        {PcColumn::MEMBERFLAG, 0.0},
        {PcColumn::USED, 0.0},
    };
    if (freeMinutes)
        started.append({PcColumn::FREEMIN, box});
    if (const Result<void> written = PcTable::update(m_context.cafe, row.id, started); !written)
        warn("start: usage not written:", written.error());
}

void StationOperations::restartUsage(PcRow &row, const ConsoleInputs &inputs,
                                     StartOutcome &outcome)
{
    const double box = Val(inputs.minutesBox);
    // Members' time is sold through their accounts, never added here.
    if (row.remain + box > 0 && row.memberFlag == 0 && box != 0) {
        const double total = roundWhole(row.setMin + row.freeMin + box);
        if (inputs.minuteKind == MinuteKind::Free)
            row.freeMin += box;
        else
            row.setMin += box;
        // Worked out anew from the total and the used minutes rather than by adding the box to the
        // old remainder, so it always agrees with the columns written below.
        row.remain = inHundredths(total - row.used);
        // Tells the caller that the typed minutes are spent, so the same text is not added a
        // second time. A box that was not applied goes back as it was.
        outcome.minutesBox = QStringLiteral("0");
    }
    m_context.log->LogWindow(QStringLiteral("Restarted -> ") + row.pcNo
                             + QStringLiteral(" Initial Minutes ") + minutesText(row.setMin));
    // A restart also ends a pause: the pause moment is overwritten with an invalid one and the
    // pause list is closed at the present time.
    const PcFields restarted{
        {PcColumn::SETMIN, row.setMin},
        {PcColumn::FREEMIN, row.freeMin},
        {PcColumn::REMAIN, row.remain},
        {PcColumn::STATUS, StationStatus::STARTED},
        {PcColumn::PAUSEDT, pcDateTimeValue(QDateTime())},
        {PcColumn::PAUSES, PauseSpans::ended(row.pauses, m_context.clock->now())},
    };
    if (const Result<void> written = PcTable::update(m_context.cafe, row.id, restarted); !written)
        warn("restart: usage not written:", written.error());
    outcome.minutesSent = qint64(roundWhole(row.remain));
    // The table no longer has the pause, but `row` still holds it as it was read.
    // continueCommand() relies on that to see that this restart ends a pause.
    sendToStation(row, continueCommand(row, outcome.minutesSent));
}

// Chooses the command that lets a usage go on. `minutes` is the time still left, not the time
// sold.
QByteArray StationOperations::continueCommand(const PcRow &row, qint64 minutes) const
{
    // A station locked by its pause shows a member's logout again only when told whose
    // usage it takes up.
    if (row.paused() && pauseLocksStation())
        return usageCommand(row, row.ip, minutes);
    return startCommand(minutes);
}

// `ip` is the address that will receive the command, which in a transfer is the target's and not
// the one in `usage`. The station there decides whether a resume can be sent.
QByteArray StationOperations::usageCommand(const PcRow &usage, const QString &ip, qint64 minutes) const
{
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    return kuv::usageCommand(usage, minutes, m_sender.takesResume(ip));
}

// Read from the database at each call, so a changed setting counts from the next command.
bool StationOperations::pauseLocksStation() const
{
    return pauseLocksOf(m_context.cafe) == PauseLocks::Yes;
}

void StationOperations::sendToStation(const PcRow &row, const QByteArray &datagram)
{
    // No station answers a command: one that is off simply stays as it is.
    if (!m_sender.SendCommand(row.ip, datagram))
        qCInfo(lcStations) << "command not sent to" << row.ip;
}

// --- Stop and the usage record --------------------------------------------------------------

StationQueue::Ran StationOperations::StopStation(qint64 stationId, const ConsoleInputs &inputs)
{
    // Queued, the stop keeps these inputs but acts on the row as it is when the transfer is over.
    if (m_queue.queueIfBusy({stationId}, [=, this] { stopNow(stationId, inputs); }))
        return StationQueue::Ran::Queued;
    stopNow(stationId, inputs);
    return StationQueue::Ran::Now;
}

// Ends whatever runs on the station and locks it. An idle station has nothing to record, but it is
// still logged and sent the lock command, so Stop also locks a station that was open without a
// usage.
void StationOperations::stopNow(qint64 stationId, const ConsoleInputs &inputs)
{
    TickPause pause(*m_context.tick);
    StationButtonsOff buttons(m_sender);
    const Result<PcRow> row = PcTable::read(m_context.cafe, stationId);
    if (!row) {
        warn("stop: station not read:", row.error());
        return;
    }
    QString error;
    // Used minutes include the paused ones, which the log leaves out: 50 used with 5 paused are
    // logged as 45.
    const double usedForLog = row->used - row->pauseMin;
    if (row->inUse()) {
        // A usage with no used minutes has nothing to charge: its row is cleared without a usage
        // record.
        if (row->used > 0)
            recordUsage(*row, StationStatus::STOP, inputs);
        else if (!ClearStation(m_context.cafe, row->id, StationStatus::STOP, &error))
            warn("stop: station not cleared:", error);
    }
    m_context.log->LogWindow(QStringLiteral("Stop -> ") + row->pcNo
                             + QStringLiteral(" Used Minutes ") + minutesText(usedForLog));
    m_context.status->setText(QStringLiteral("Wait Stoping computer .... ") + row->ip);
    sendToStation(*row, lockCommand());
    m_context.status->clear();
    Q_EMIT stationsChanged();
}

// --- Member and ticket starts, logout --------------------------------------------------------

Result<MemberStartOutcome> StationOperations::StartMemberUsage(const MemberStart &start)
{
    TickPause pause(*m_context.tick);
    const Result<QList<PcRow>> rows = PcTable::readByIp(m_context.cafe, start.ip);
    if (!rows)
        return failureOf(rows);
    // Should several rows share the address, the first one read is taken. No row at all is no
    // error: the usage then gets a new row in writeMemberUsage().
    const std::optional<PcRow> station =
        rows->isEmpty() ? std::nullopt : std::optional<PcRow>(rows->first());
    // A login is answered at once: a station in a transfer refuses it rather than keep its
    // customer waiting for an answer.
    if (station && m_queue.busy(station->id))
        return MemberStartOutcome::StationBusy;
    // The running usage is recorded before the member's is written over it. If that fails the
    // login fails too, and the row keeps the usage that is still to be charged.
    if (station && station->inUse()) {
        if (recordUsage(*station, StationStatus::STOP, currentInputs()) == UsageRecordOutcome::Failed)
            return Failure{QStringLiteral("the usage of ") + station->pcNo
                           + QStringLiteral(" could not be recorded")};
        m_context.log->LogWindow(QStringLiteral("Member force logout -> ") + logText(start.user)
                                 + QStringLiteral(" Used Minutes -> ")
                                 + minutesText(station->used - station->pauseMin));
    }
    if (station) {
        m_context.log->LogWindow(QStringLiteral("Member login -> ") + logText(start.user)
                                 + QStringLiteral(" Timeleft -> ") + minutesText(start.timeLeft));
    }
    const Result<void> written = writeMemberUsage(station, start);
    Q_EMIT stationsChanged();
    if (!written)
        return failureOf(written);
    return MemberStartOutcome::Started;
}

// Writes the usage into the station's row, or into a new row when no station has the address.
Result<void> StationOperations::writeMemberUsage(const std::optional<PcRow> &station,
                                                 const MemberStart &start)
{
    if (!station)
        return PcTable::insert(m_context.cafe, unknownStationFields(start, now()));
    if (const Result<void> written = PcTable::update(m_context.cafe, station->id,
                                                     memberUsageFields(start, now()));
        !written)
        return written;
    QString error;
    // The ticket is marked only after the row holds its usage. A failed row write has returned
    // before this, so it leaves the ticket unmarked.
    if (start.ticket && !TicketTable::markInUse(m_context.cafe, start.user, station->pcNo, &error))
        return Failure{error};
    return {};
}

// `moment` is captured with the job, so a logout that waits for a transfer is still judged by the
// time it was made and not by the time it runs. The queued result is dropped on purpose, as the
// caller has had its answer by then.
Result<void> StationOperations::LogoutMember(qint64 stationId, const QString &user,
                                             const QDateTime &moment)
{
    // Queued, it is answered as done: the station's usage is ended then, if it is still the
    // member's.
    const auto logout = [=, this] { static_cast<void>(logoutNow(stationId, user, moment)); };
    if (m_queue.queueIfBusy({stationId}, logout))
        return {};
    return logoutNow(stationId, user, moment);
}

Result<void> StationOperations::logoutNow(qint64 stationId, const QString &user,
                                          const QDateTime &moment)
{
    TickPause pause(*m_context.tick);
    const Result<PcRow> read = PcTable::read(m_context.cafe, stationId);
    if (!read)
        return failureOf(read);
    // What is recorded is the row that usageAtLogout() returns, not the row as read. No value
    // means that this logout ends nothing; that counts as success, and neither the table nor the
    // activity log is touched.
    const std::optional<PcRow> ended = usageAtLogout(*read, user, moment);
    if (!ended) {
        qCInfo(lcStations).noquote() << "logout of" << logText(user) << "from" << read->pcNo
                                     << "ends no usage";
        return {};
    }
    const PcRow &row = *ended;
    m_context.log->LogWindow(QStringLiteral("Member logout -> ") + logText(user)
                             + QStringLiteral(" Used Minutes -> ")
                             + minutesText(row.used - row.pauseMin));
    const UsageRecordOutcome outcome = recordUsage(row, StationStatus::STOP, currentInputs());
    // Emitted before the outcome is looked at, so the views read again after a failed record as
    // well.
    Q_EMIT stationsChanged();
    if (outcome == UsageRecordOutcome::Failed)
        return Failure{QStringLiteral("the usage of ") + row.pcNo
                       + QStringLiteral(" could not be recorded")};
    return {};
}

// --- Pause, removal -------------------------------------------------------------------------

PauseOutcome StationOperations::PauseStation(qint64 stationId)
{
    // The caller learns only that the pause was queued; the outcome of the later run reaches it
    // through the table and stationsChanged().
    if (m_queue.queueIfBusy({stationId}, [=, this] { pauseNow(stationId); }))
        return PauseOutcome::Queued;
    return pauseNow(stationId);
}

// The free function does the pausing in the table. This adds the lock command, which goes out only
// when the pause took effect and the café's setting lets a pause lock the station.
PauseOutcome StationOperations::pauseNow(qint64 stationId)
{
    const PauseOutcome outcome = kuv::PauseStation(m_context, stationId);
    if (outcome == PauseOutcome::Paused && pauseLocksStation()) {
        if (const Result<PcRow> row = PcTable::read(m_context.cafe, stationId))
            sendToStation(*row, lockCommand());
    }
    Q_EMIT stationsChanged();
    return outcome;
}

// Both branches do the same removal and emit the same signal; the queued one drops its outcome,
// since nobody is left to receive it.
RemoveStationOutcome StationOperations::RemoveStation(qint64 stationId, const QString &userName)
{
    if (m_queue.queueIfBusy({stationId}, [=, this] {
            kuv::RemoveStation(m_context, stationId, userName);
            Q_EMIT stationsChanged();
        }))
        return RemoveStationOutcome::Queued;
    const RemoveStationOutcome outcome = kuv::RemoveStation(m_context, stationId, userName);
    Q_EMIT stationsChanged();
    return outcome;
}

// --- Transfer -------------------------------------------------------------------------------

// What is refused now is refused at once; a transfer that would go ahead but finds one of
// its stations busy follows the job there and is checked again then.
TransferOutcome StationOperations::TransferUsage(qint64 sourceId, const QString &targetName)
{
    // The check runs before the queue is asked because it also finds the target: the name has to
    // become a station id before busy() can be tested for both ends.
    TickPause pause(*m_context.tick);
    const TransferCheck check = checkTransfer(m_context.cafe, sourceId, targetName);
    if (check.refusal) {
        m_context.status->setText(check.refusalText);
        return *check.refusal;
    }
    const auto transfer = [=, this] { transferNow(sourceId, targetName); };
    if (m_queue.queueIfBusy({sourceId, check.target.id}, transfer))
        return TransferOutcome::Queued;
    return transferNow(sourceId, targetName);
}

// Checks afresh, as either station may have changed while the transfer was queued, and works only
// with the rows of this second check. The table is moved before any station is told, so a failed
// move leaves both stations as they were.
TransferOutcome StationOperations::transferNow(qint64 sourceId, const QString &targetName)
{
    TickPause pause(*m_context.tick);
    const TransferCheck check = checkTransfer(m_context.cafe, sourceId, targetName);
    m_context.status->setText(check.refusalText);
    if (check.refusal)
        return *check.refusal;
    QString error;
    if (!moveUsage(m_context.cafe, check.source, check.target, &error)) {
        warn("transfer: usage not moved:", error);
        return TransferOutcome::Failed;
    }
    m_context.log->LogWindow(QStringLiteral("Computer transfer  -> ") + check.source.pcNo
                             + QStringLiteral(" to ") + check.target.pcNo);
    runTransferJob(check.source, check.target);
    Q_EMIT stationsChanged();
    return TransferOutcome::Transferred;
}

// Tells the two stations about a move already made in the table. `source` is the row as read
// before the move, so it still describes the usage; 12.6 minutes remaining are sent as 13.
void StationOperations::runTransferJob(const PcRow &source, const PcRow &target)
{
    const QList<qint64> stations{source.id, target.id};
    // Held until the job reports that it has finished. Meanwhile operations on either station are
    // queued, logins there are refused and the tick leaves both alone.
    m_queue.hold(stations);
    // A member's usage arrives on the target with the member's logout.
    auto *job = new StationTransfer(m_sender, source.ip, target.ip,
                                    usageCommand(source, target.ip, qint64(roundWhole(source.remain))),
                                    m_transferStartDelayMs, this);
    // Connected before start(), so a job that finishes at once is noticed too. The job is removed
    // with deleteLater() because this slot runs inside its own signal. Without the release both
    // stations would stay busy for good.
    connect(job, &StationTransfer::finished, this, [this, job, stations] {
        job->deleteLater();
        m_queue.release(stations);
        Q_EMIT stationsChanged();
    });
    job->start();
}

// For callers that have only the station's id: reads the row and charges it. Callers that already
// hold a row use recordUsage(), as logoutNow() does with a row adapted to the logout.
UsageRecordOutcome StationOperations::RecordUsage(qint64 stationId, const QString &status,
                                                  const ConsoleInputs &inputs)
{
    TickPause pause(*m_context.tick);
    const Result<PcRow> row = PcTable::read(m_context.cafe, stationId);
    if (!row) {
        warn("usage record: station not read:", row.error());
        return UsageRecordOutcome::Failed;
    }
    const UsageRecordOutcome outcome = recordUsage(*row, status, inputs);
    Q_EMIT stationsChanged();
    return outcome;
}

// The single way to the usage record. Charge terms are read at this moment for this station;
// payment, settlement and the operator's name come from `inputs`. It emits no signal, so each
// caller does that itself.
UsageRecordOutcome StationOperations::recordUsage(const PcRow &row, const QString &status,
                                                  const ConsoleInputs &inputs)
{
    UsageRecordTerms terms;
    terms.charge = ChargeTerms::read(m_context.cafe, inputs.defaultRate).forStation(m_context.cafe, row.id);
    terms.billPaid = inputs.billPaid;
    terms.settlement = inputs.settlement;
    terms.admin = inputs.userName;
    QString error;
    // A record needs a name. The session takes NOBODY over only if its own name is blank as well,
    // so an operator who is logged in keeps his name even when the inputs lack it.
    if (terms.admin.trimmed().isEmpty()) {
        terms.admin = ConsoleSession::NOBODY;
        if (m_context.session && m_context.session->userName.trimmed().isEmpty())
            m_context.session->userName = ConsoleSession::NOBODY;
    }
    const UsageRecordOutcome outcome = writeUsageRecord(m_context.cafe, m_context.account, row,
                                                        status, terms, &error);
    // The member's presence is released only when the record did not fail. After a failure the
    // usage is still on the station, so the member goes on counting as present.
    if (outcome == UsageRecordOutcome::Failed)
        warn("usage record not written, the station keeps its usage:", error);
    else if (row.memberUsage())
        releasePresence(row.member);
    return outcome;
}

// Another branch may log the member in from now on; a release that fails is left to the
// branch's next confirmation of its members.
void StationOperations::releasePresence(const QString &member)
{
    // Without a presence service there is nothing to release.
    if (!m_context.presence)
        return;
    if (const Result<void> released = m_context.presence->release(member); !released)
        warn("member's presence not released:", released.error());
}

// --- Time-keeping ---------------------------------------------------------------------------

void StationOperations::Tick()
{
    // One round of time-keeping: reads the running usages, ends those whose time is up and gathers
    // the new minutes of the others for one write at the end. If the usages cannot be read, the
    // round is skipped.
    TickPause pause(*m_context.tick);
    const Result<QList<RunningUsage>> usages = PcTable::readRunningUsages(m_context.cafe);
    if (!usages) {
        warn("tick: stations not read:", usages.error());
        return;
    }
    // One reading of the clock for the whole walk: the minutes are written together at its
    // end, and the next tick catches up whatever the walk took.
    const StoredMoment walkedAt = StoredMoment::of(now());
    QList<TimeUpdate> updates;
    updates.reserve(usages->size());
    for (const RunningUsage &usage : *usages) {
        // A transfer's stations are the transfer's until its START has gone; the minutes
        // are counted from START, so the next tick loses none of them.
        if (!m_queue.busy(usage.id))
            keepTime(usage, walkedAt, updates);
    }
    writeUpdates(updates);
    Q_EMIT stationsChanged();
}

// Either ends the usage or adds one entry to `updates`, never both, so the write at the end of the
// walk cannot put minutes back into a row just cleared. The test uses the remaining time stored
// earlier: a usage that runs out in this round is written as such now and ended by a later one.
void StationOperations::keepTime(const RunningUsage &usage, const StoredMoment &walkedAt,
                                 QList<TimeUpdate> &updates)
{
    if (timeIsUp(usage.remain))
        endTimedOutUsage(usage.id);
    else
        updates.append(timeUpdate(usage, walkedAt));
}

// Reads the whole row again and repeats the test, because the list was read at the start of the
// walk and the station may have been stopped or given more time since.
void StationOperations::endTimedOutUsage(qint64 stationId)
{
    const Result<PcRow> row = PcTable::read(m_context.cafe, stationId);
    if (!row || !row->inUse() || !timeIsUp(row->remain))
        return;
    m_context.log->LogWindow(QStringLiteral("Time's up -> ") + row->pcNo
                             + QStringLiteral(" Used Minutes ")
                             + minutesText(row->used - row->pauseMin));
    // A usage whose record cannot be written keeps running, so the next tick charges it.
    if (recordUsage(*row, StationStatus::TIMES_UP, currentInputs()) == UsageRecordOutcome::Failed)
        return;
    // Reached only once the usage is recorded, so a usage that has to be tried again is not
    // announced at every tick.
    m_context.announcer->AnnounceTimesUp(row->pcNo);
}

// Shared by the tick and the table check. A failed write is only logged, as the minutes are worked
// out from the start again next time.
void StationOperations::writeUpdates(const QList<TimeUpdate> &updates)
{
    if (const Result<void> written = PcTable::writeTimeUpdates(m_context.cafe, updates); !written)
        warn("tick: minutes not written:", written.error());
}

// --- Station table check --------------------------------------------------------------------

void StationOperations::StationTableCheck()
{
    // Switched off here and on at the end, so time-keeping runs afterwards whatever it did before.
    // The steps between must not return early, or the tick would stay off.
    m_context.tick->switchOff();
    QString error;
    // An empty table stays empty: a fresh café's grid shows no "New Host" row that nobody
    // added; New Client adds the first station.
    Result<QList<PcRow>> rows = PcTable::readAll(m_context.cafe, PcOrder::ByIp);
    if (rows && !rows->isEmpty()) {
        if (!repairStationTable(m_context.cafe, &error))
            warn("check: table not repaired:", error);
        // Read again because the repair may have changed the rows that the loop below judges.
        rows = PcTable::readAll(m_context.cafe, PcOrder::ByIp);
    }
    if (!rows)
        warn("check: stations not read:", rows.error());

    const StoredMoment checkedAt = StoredMoment::of(now());
    QList<TimeUpdate> updates;
    // A failed read gives an empty list, so the loop does nothing and the tick is still switched
    // back on.
    for (const PcRow &row : rows.valueOr(QList<PcRow>())) {
        switch (checkAction(row)) {
        case CheckAction::UpdateTime:
            // The result is dereferenced directly, so checkAction() may answer UpdateTime only for
            // rows that runningUsage() can turn into a usage.
            keepTime(*runningUsage(row), checkedAt, updates);
            break;
        case CheckAction::Discard:
            // The row is blanked without a usage record, so a discarded usage is not charged.
            if (!ClearStation(m_context.cafe, row.id, StationStatus::BLANK, &error))
                warn("check: inconsistent usage not cleared:", error);
            break;
        case CheckAction::Leave:
            break;
        }
    }
    writeUpdates(updates);
    Q_EMIT stationsChanged();
    m_context.tick->switchOn();
}

// --- Rates ----------------------------------------------------------------------------------

bool StationOperations::SelectRate(qint64 stationId, Money rate)
{
    // Writes the rate alone. It does not ask the queue, so it also takes effect while the station
    // is in a transfer.
    TickPause pause(*m_context.tick);
    const Result<void> written
        = PcTable::update(m_context.cafe, stationId, {{PcColumn::RATEPERHOUR, rate.toDouble()}});
    if (!written)
        warn("rate not written:", written.error());
    // Emitted after a failed write too, so a view that already shows the chosen rate goes back to
    // the stored one.
    Q_EMIT stationsChanged();
    return written.ok();
}

} // namespace kuv
