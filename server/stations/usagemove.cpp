#include "server/stations/usagemove.h"

#include "common/rounding.h"
#include "server/core/db/sqltransaction.h"
#include "server/stations/clearstation.h"
#include "server/stations/pctable.h"
#include "server/stations/stationslog.h"
#include "server/stations/stationstatus.h"
#include "server/tickets/tickettable.h"

namespace kuv {

namespace {

// What the target takes over: the times as they are, the minutes and the rate as whole
// numbers (the charge takes the rate whole anyway). The advance payment is money the
// customer handed over: it moves exactly, joining any advance still waiting on the target
// for its unpaid bill, as the usage will be billed there.
PcFields carriedFields(const PcRow &source, const PcRow &target)
{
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
        {PcColumn::RATEPERHOUR, source.ratePerHour.roundedWhole().toDouble()},
        {PcColumn::ADVPAY, target.advPay.plus(source.advPay).value_or(target.advPay).toDouble()},
        {PcColumn::STATUS, StationStatus::STARTED},
    };
}

// A ticket's usage takes the ticket along: it is in use on the target now.
bool carryTicket(const QSqlDatabase &cafe, const PcRow &source, const PcRow &target, QString *error)
{
    if (!source.memberUsage())
        return true;
    const std::optional<bool> ticket = TicketTable::holds(cafe, source.member, error);
    return ticket && (!*ticket || TicketTable::markInUse(cafe, source.member, target.pcNo, error));
}

} // namespace

TransferCheck checkTransfer(const QSqlDatabase &cafe, qint64 sourceId, const QString &targetName)
{
    TransferCheck check;
    const Result<PcRow> source = PcTable::read(cafe, sourceId);
    const Result<QList<PcRow>> stations =
        source ? PcTable::readAll(cafe, PcOrder::ByPcNo) : failureOf(source);
    const std::optional<PcRow> target =
        stations ? PcTable::findByPcNo(*stations, targetName) : std::nullopt;
    if (!stations) {
        qCWarning(lcStations) << "transfer: stations not read:" << stations.error();
        check.refusal = TransferOutcome::Failed;
    } else if (!source->inUse()) {
        check.refusal = TransferOutcome::SourceIdle;
    } else if (!target) {
        check.refusal = TransferOutcome::TargetNotFound;
    } else if (target->inUse()) {
        // Its own usage would be overwritten and lost.
        check.refusal = TransferOutcome::TargetNotFree;
        check.refusalText = QStringLiteral("Transfer refused: ") + target->pcNo
                            + QStringLiteral(" is not free");
    } else {
        check.source = *source;
        check.target = *target;
    }
    return check;
}

std::optional<QStringList> availableStations(const QSqlDatabase &cafe, QString *error)
{
    const Result<QStringList> names = PcTable::idleStationNumbers(cafe);
    if (!succeeded(names, error))
        return std::nullopt;
    return *names;
}

bool moveUsage(const QSqlDatabase &cafe, const PcRow &source, const PcRow &target, QString *error)
{
    SqlTransaction transaction(cafe);
    if (!transaction.isActive()) {
        *error = transaction.error();
        return false;
    }
    if (!ClearStation(cafe, source.id, StationStatus::OPEN, error)
        || !succeeded(PcTable::update(cafe, source.id, {{PcColumn::ADVPAY, 0.0}}), error)
        || !succeeded(PcTable::update(cafe, target.id, carriedFields(source, target)), error)
        || !carryTicket(cafe, source, target, error))
        return false;
    if (!transaction.commit()) {
        *error = transaction.error();
        return false;
    }
    return true;
}

} // namespace kuv
