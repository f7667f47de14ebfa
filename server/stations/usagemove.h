#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace kuv {

struct PcRow;

// The stations a usage can move to: the PCNO of every station without a usage, by PCNO.
// Nothing with *error set when the table cannot be read.
std::optional<QStringList> availableStations(const QSqlDatabase &cafe, QString *error = nullptr);

// Moves a running usage from one station's row to a free one's: the customer changed
// computers and keeps his time. The target gets the usage's START, PAUSEDT and MEMBER as they
// are and its minutes, flags, rate and advance payment as whole numbers, with STATUS
// "STARTED"; the source is cleared with "OPEN" and gives up its advance payment, which the
// target adds to its own; a ticket's usage takes the ticket along. Both rows change in one
// transaction, so the usage is never on both stations or on none. No usage record is
// written: the usage goes on.
bool moveUsage(const QSqlDatabase &cafe, const PcRow &source, const PcRow &target, QString *error);

} // namespace kuv
