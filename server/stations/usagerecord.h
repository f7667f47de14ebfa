#pragma once

#include "server/stations/consoleinputs.h"
#include "server/stations/pcrow.h"
#include "server/stations/chargeterms.h"

#include <QSqlDatabase>
#include <QString>

namespace kuv {

// How the end of a usage went.
enum class UsageRecordOutcome {
    Written,       // the usage record is written, a member's minutes deducted, the station cleared
    NotChargeable, // nothing was used: the station is cleared with "STOP", no record
    Failed,        // a database step failed: nothing changed, the station keeps its usage
};

// What a usage record needs besides the station's row.
struct UsageRecordTerms {
    ChargeTerms charge;        // minimum charge, default rate, schedule
    QString admin;             // ADMIN: the administrator at the console
    BillPaid billPaid = BillPaid::No;
    UsageSettlement settlement; // written with the record, or with the clearing when there is none
};

// Ends the usage in `row`: writes its usage record (ACCOUNTING) when it is chargeable,
// deducts the charged minutes from a member with a time limit, clears the station with
// `status` (with "STOP" when nothing is charged) and writes the terms' settlement, if any.
// Everything happens in one transaction on the café database and one on the account
// database when that is another one: either all of it is done or, with *error set, nothing.
UsageRecordOutcome writeUsageRecord(const QSqlDatabase &cafe, const QSqlDatabase &account,
                                    const PcRow &row, const QString &status,
                                    const UsageRecordTerms &terms, QString *error = nullptr);

} // namespace kuv
