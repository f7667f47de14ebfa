#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

// How far a member with a time limit (INITIALTIME above 0) may run into debt once the bought
// minutes are used up: the global variable MEMBER_CREDIT_MINUTES. Absent (or blank), the
// member gets an open-ended usage and TIMELEFT may fall without limit; 0 refuses a member with
// no minutes left; N lets TIMELEFT fall to -N, the login getting what is left of that.
namespace MemberCredit {

inline const QString VARIABLE = QStringLiteral("MEMBER_CREDIT_MINUTES");

// The limit in whole minutes, never below 0; nothing for no limit, also when the variable
// cannot be read (written to the log).
std::optional<qint64> read(const QSqlDatabase &cafe);

// The minutes a member login gets: nothing when it is refused, 0 for an open-ended usage.
// Without a limit this is the login's rule of old: INITIALTIME and TIMELEFT above 0 give
// TIMELEFT (whole), both 0 refuse, anything else is open-ended.
std::optional<qint64> loginMinutes(double initialTime, double timeLeft,
                                   std::optional<qint64> limit);

// The minutes a member owes: the balance below 0 of an account with a time limit; nothing
// when it owes none.
std::optional<double> owedMinutes(double initialTime, double balance);

} // namespace MemberCredit

} // namespace kuv
