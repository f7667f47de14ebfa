#pragma once

#include "server/stations/pcrow.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kuv {

// A member's or ticket's login that the request handler has checked: the usage it starts.
struct MemberStart {
    // A usage a login starts without a time limit: SETMIN and REMAIN.
    static constexpr qint64 OPEN_ENDED_MINUTES = 999999;

    QString user;       // the member's name or the ticket's number
    QString ip;         // the station's address as the request names it
    qint64 minutes = 0; // SETMIN and REMAIN
    double timeLeft = 0; // for the log line
    bool ticket = false; // a ticket: it is marked in use on the station
};

// The columns of a known station's row that hold the member's usage from `now` on.
PcFields memberUsageFields(const MemberStart &start, const QDateTime &now);

// The row of a station the table does not know yet, added under its address ("H" + address)
// with the member's usage, open-ended.
PcFields unknownStationFields(const MemberStart &start, const QDateTime &now);

// The usage in `row` as a logout of `user` at `moment` ends it: USED, REMAIN and PAUSEMIN
// counted from START up to `moment`, as a tick at that moment would have counted them,
// whatever the tick has counted since. Nothing when the logout ends no usage here: the
// station is idle, the usage is another's, or it began after the logout (a repeated or late
// logout after the next customer sat down).
std::optional<PcRow> usageAtLogout(const PcRow &row, const QString &user, const QDateTime &moment);

} // namespace kuv
