#pragma once

#include "common/result.h"
#include "server/shifts/shift.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>

#include <optional>

namespace kuv {

// The shifts of the café database (table SHIFTS) and the cash records and charges each
// counts. At most one shift is open at a time: there is one drawer. Cash records and paid
// charges without a shift wait for the open shift, or for the next one opened, and become
// that shift's for good when it closes; everything lives in the database, so a server that
// stops mid-shift finds its shift and its cash as they were.
namespace ShiftTable {

// The open shift, or nothing when none is open.
Result<std::optional<Shift>> open(const QSqlDatabase &cafe);

Result<std::optional<Shift>> read(const QSqlDatabase &cafe, qint64 id);

// The shift opened last, or nothing in a café that never opened one.
Result<std::optional<Shift>> latest(const QSqlDatabase &cafe);

// Every shift opened on `day` (every shift at all for an invalid day), in the order opened.
Result<QList<Shift>> list(const QSqlDatabase &cafe, const QDate &day = QDate());

// Opens a shift for `admin` with the cash in the drawer; refused while a shift is open.
Result<Shift> openShift(const QSqlDatabase &cafe, const QString &admin, Money openingFloat,
                        const QDateTime &now);

// Closes the open shift `id` with the cash counted: its cash records and charges become its
// own and its figures are stored, in one transaction.
Result<ShiftAccount> closeShift(const QSqlDatabase &cafe, qint64 id, Money counted,
                                const QString &closedBy, const QDateTime &now);

// A shift with what it counts: its own rows once closed; while open, every row still
// waiting for a shift.
Result<ShiftAccount> account(const QSqlDatabase &cafe, const Shift &shift);

// How many cash records wait for a shift (saved while none was open).
Result<int> waitingCashRecords(const QSqlDatabase &cafe);

} // namespace ShiftTable

} // namespace kuv
