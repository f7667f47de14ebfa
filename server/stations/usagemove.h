#pragma once

#include "server/stations/pcrow.h"
#include "server/stations/stationtransfer.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace kuv {

// The stations a usage can move to: the PCNO of every station without a usage, by PCNO.
// Nothing with *error set when the table cannot be read.
std::optional<QStringList> availableStations(const QSqlDatabase &cafe, QString *error = nullptr);

// The two rows of a transfer that can go ahead, or why it cannot.
struct TransferCheck {
    std::optional<TransferOutcome> refusal;
    QString refusalText; // for the status bar: the target is not free
    PcRow source;
    PcRow target;
};

// Reads the source (by key) and the target (by name, compared trimmed): a transfer goes ahead
// only from a station in use to another station without a usage.
TransferCheck checkTransfer(const QSqlDatabase &cafe, qint64 sourceId, const QString &targetName);

// Moves a running usage from one station's row to a free one's: the customer changed
// computers and keeps his time. The target gets the usage's START, PAUSEDT and MEMBER as they
// are and its minutes, flags, rate and advance payment as whole numbers, with STATUS
// "STARTED"; the source is cleared with "OPEN" and gives up its advance payment, which the
// target adds to its own; a ticket's usage takes the ticket along. Both rows change in one
// transaction, so the usage is never on both stations or on none. No usage record is
// written: the usage goes on.
bool moveUsage(const QSqlDatabase &cafe, const PcRow &source, const PcRow &target, QString *error);

} // namespace kuv
