/*
 * Moves a running usage from one station's row to another's and then tells both stations.
 * TransferUsage reads the rows, picks the outcome and, when the move is allowed, hands them to
 * moveUsage, which changes both rows and the ticket in one transaction. Only after the commit are
 * the lock and start commands sent, each through sendAndWait, so a station that cannot be reached
 * does not undo the move. The console's event loop keeps running during the waits, which is why
 * the station buttons are disabled and a TickPause is held throughout.
 */
#include "server/comms/transferusage.h"

#include "common/protocolcommand.h"
#include "common/rounding.h"
#include "server/comms/clientchannel.h"
#include "server/core/activitylog.h"
#include "server/core/db/sqltransaction.h"
#include "server/core/servercontext.h"
#include "server/core/statustext.h"
#include "server/core/ticktimer.h"
#include "server/stations/clearstation.h"
#include "server/stations/pctable.h"
#include "server/stations/stationslog.h"
#include "server/stations/stationstatus.h"
#include "server/tickets/tickettable.h"

#include <QEventLoop>
#include <QTimer>

namespace kuv {

namespace {

// FIXME: a nested event loop, kept only until the transfer carries on by timer as a job of
// the station service.
void waitKeepingTheConsoleWorking(double seconds)
{
    // The loop handles user input as well as timers and sockets, so other console code can run
    // before this returns. The caller has to have its rows committed by then.
    QEventLoop loop;
    QTimer::singleShot(qRound(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

const QString CONNECTING = QStringLiteral("Wait socket connecting to ..... ");

// What the target takes over: the times as they are, the figures as whole numbers. The
// advance payment joins any advance still waiting on the target for its unpaid bill: the
// usage will be billed there.
PcFields carriedFields(const PcRow &source, const PcRow &target)
{
    // Values come from the source row as it was read before the move, not from the database, so
    // clearing the source first loses nothing. An advance of 20 on the source and 5 on the target
    // gives the target 25.
    return {
        {PcColumn::START, pcDateTimeValue(source.start)},
        {PcColumn::PAUSEDT, pcDateTimeValue(source.pausedAt)},
        {PcColumn::PAUSES, source.pauses},
        {PcColumn::MEMBER, source.member},
        {PcColumn::SETMIN, roundWhole(source.setMin)},
        {PcColumn::REMAIN, roundWhole(source.remain)},
        {PcColumn::FREEMIN, roundWhole(source.freeMin)},
        {PcColumn::USED, roundWhole(source.used)},
        {PcColumn::PAUSEMIN, roundWhole(source.pauseMin)},
        {PcColumn::MEMBERFLAG, roundWhole(source.memberFlag)},
        {PcColumn::RATEPERHOUR, roundWhole(source.ratePerHour)},
        {PcColumn::ADVPAY, target.advPay + roundWhole(source.advPay)},
        {PcColumn::STATUS, StationStatus::STARTED},
    };
}

// A ticket's usage takes the ticket along: it is in use on the target now.
bool carryTicket(const QSqlDatabase &cafe, const PcRow &source, const PcRow &target, QString *error)
{
    if (!source.memberUsage())
        return true;
    // Three results are possible: no value means the lookup failed and the move fails with it,
    // false means the member is no ticket and nothing needs marking, and true marks the ticket
    // with the target's number.
    const std::optional<bool> ticket = TicketTable::holds(cafe, source.member, error);
    return ticket && (!*ticket || TicketTable::markInUse(cafe, source.member, target.pcNo, error));
}

bool moveUsage(const QSqlDatabase &cafe, const PcRow &source, const PcRow &target, QString *error)
{
    SqlTransaction transaction(cafe);
    if (!transaction.isActive()) {
        *error = transaction.error();
        return false;
    }
    // The steps run in this order and stop at the first failure, which leaves the function before
    // the commit. The advance payment is set to zero in an update of its own after ClearStation;
    // left on the source, it would exist twice once the target has added it.
    if (!ClearStation(cafe, source.id, StationStatus::OPEN, error)
        || !succeeded(PcTable::update(cafe, source.id, {{PcColumn::ADVPAY, 0.0}}), error)
        || !succeeded(PcTable::update(cafe, target.id, carriedFields(source, target)), error)
        || !carryTicket(cafe, source, target, error))
        return false;
    // A failed commit counts as a failed move, so the caller sends no commands for it.
    if (!transaction.commit()) {
        *error = transaction.error();
        return false;
    }
    return true;
}

// Keeps "&New Client" and "&Quick Start" disabled for the lifetime of a transfer.
class StationButtonsOff
{
public:
    explicit StationButtonsOff(ClientChannel &channel)
        : m_channel(channel)
    {
        // The destructor enables the buttons whatever their state was before, so two of these must
        // not overlap: the inner one would enable them while the outer transfer still runs.
        m_channel.SetStationButtons(ButtonState::Disabled);
    }
    ~StationButtonsOff() { m_channel.SetStationButtons(ButtonState::Enabled); }
    StationButtonsOff(const StationButtonsOff &) = delete;
    StationButtonsOff &operator=(const StationButtonsOff &) = delete;

private:
    ClientChannel &m_channel;
};

} // namespace

std::optional<QStringList> availableStations(const QSqlDatabase &cafe, QString *error)
{
    const Result<QStringList> names = PcTable::idleStationNumbers(cafe);
    // A failed read gives no value, while an empty list means that no station is idle; callers
    // need to tell the two apart.
    if (!succeeded(names, error))
        return std::nullopt;
    return *names;
}

UsageTransfer::UsageTransfer(ServerContext &context, ClientChannel &channel)
    : UsageTransfer(context, channel, waitKeepingTheConsoleWorking)
{
}

UsageTransfer::UsageTransfer(ServerContext &context, ClientChannel &channel, Wait wait)
    : m_context(context)
    , m_channel(channel)
    , m_wait(std::move(wait))
{
}

TransferOutcome UsageTransfer::TransferUsage(qint64 sourceId, const QString &targetName)
{
    TransferOutcome outcome = TransferOutcome::Failed;
    QString refusal;
    {
        // The block bounds both guards: they are released in reverse order, the tick first and
        // then the buttons, before the final status text is set. Every branch below falls through
        // to that point.
        StationButtonsOff buttons(m_channel);
        TickPause pause(*m_context.tick);
        QString error;
        const Result<PcRow> source = PcTable::read(m_context.cafe, sourceId);
        // A failed read of the source is passed on as the failure of stations, so the single check
        // on stations below covers both reads, and source is dereferenced only after it.
        const Result<QList<PcRow>> stations =
            source ? PcTable::readAll(m_context.cafe, PcOrder::ByPcNo) : failureOf(source);
        const std::optional<PcRow> target =
            stations ? PcTable::findByPcNo(*stations, targetName) : std::nullopt;
        if (!stations) {
            qCWarning(lcStations) << "transfer: stations not read:" << stations.error();
        } else if (!source->inUse()) {
            // The checks run from source to target, so an idle source is reported as such even
            // when the target name is unknown too. Naming the source itself as target ends in
            // TargetNotFree, because by then it is known to be in use.
            outcome = TransferOutcome::SourceIdle;
        } else if (!target) {
            outcome = TransferOutcome::TargetNotFound;
        } else if (target->inUse()) {
            // Its own usage would be overwritten and lost.
            outcome = TransferOutcome::TargetNotFree;
            refusal = QStringLiteral("Transfer refused: ") + target->pcNo
                      + QStringLiteral(" is not free");
        } else if (!moveUsage(m_context.cafe, *source, *target, &error)) {
            qCWarning(lcStations) << "transfer: usage not moved:" << error;
        } else {
            outcome = TransferOutcome::Transferred;
            m_context.log->LogWindow(QStringLiteral("Computer transfer  -> ") + source->pcNo
                                     + QStringLiteral(" to ") + target->pcNo);
            // source and target are copies read before the move, so the addresses and the
            // remaining minutes below are still those of the running usage.
            const QString sourceIp = source->ip.trimmed();
            const QString targetIp = target->ip.trimmed();
            // The source is locked before the target starts, so the customer's time does not run
            // on two unlocked computers at once.
            sendAndWait(sourceIp, ProtocolCommand{ProtocolCommand::Id::Lock, QString()}.build(),
                        QStringLiteral("LOCK ") + sourceIp);
            // Rounded by the same function as the REMAIN value written to the target's row, so the
            // station starts with the minutes the table holds.
            const qint64 minutes = qint64(roundWhole(source->remain));
            sendAndWait(targetIp,
                        ProtocolCommand{ProtocolCommand::Id::Start, QString::number(minutes)}.build(),
                        QStringLiteral("Started ") + targetIp);
        }
    }
    // For any outcome but a refusal this text is empty and clears the last wait label from the
    // status bar.
    m_context.status->setText(refusal);
    return outcome;
}

void UsageTransfer::sendAndWait(const QString &ip, const QByteArray &datagram,
                                const QString &waitLabel)
{
    m_channel.setCurrentStationAddress(ip);
    m_context.status->setText(CONNECTING + ip);
    // A station that is off misses the command; the transfer goes on all the same.
    if (!m_channel.sendDatagram(ip, datagram))
        qCInfo(lcStations) << "transfer: command not sent to" << ip;
    m_context.status->setText(waitLabel);
    // The wait follows a failed send as well, so a successful transfer takes about two seconds,
    // one for each command.
    m_wait(WAIT_SECONDS);
}

} // namespace kuv
