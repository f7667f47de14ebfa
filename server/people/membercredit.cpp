#include "server/people/membercredit.h"

#include "common/rounding.h"
#include "common/val.h"
#include "server/core/globalvariables.h"
#include "server/people/peoplelog.h"

#include <algorithm>

namespace kuv {

namespace MemberCredit {

std::optional<qint64> read(const QSqlDatabase &cafe)
{
    QString error;
    const std::optional<QString> value = GlobalVariables::read(cafe, VARIABLE, &error);
    if (!error.isEmpty())
        qCWarning(lcPeople) << "member credit not read, members run without a limit:" << error;
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    // A negative setting such as -5 becomes 0, which gives no credit.
    return std::max<qint64>(0, qint64(roundWhole(Val(*value))));
}

std::optional<qint64> loginMinutes(double initialTime, double timeLeft, std::optional<qint64> limit)
{
    if (initialTime > 0 && timeLeft > 0) {
        // With 0.3 minutes left this is 0, which would mean open-ended; under a limit of 30 the
        // code goes on and grants 30.
        const qint64 left = qint64(roundWhole(timeLeft));
        if (left >= 1 || !limit)
            return left;
    }
    if (initialTime == 0 && timeLeft == 0)
        return std::nullopt;
    if (!limit || !(initialTime > 0))
        return 0;
    const double allowed = roundWhole(timeLeft + double(*limit));
    // With a limit of 30, a balance of -20 gives 10 minutes and -30 gives none, so the login is
    // refused.
    if (allowed < 1)
        return std::nullopt;
    return qint64(allowed);
}

std::optional<double> owedMinutes(double initialTime, double balance)
{
    if (!(initialTime > 0) || !(balance < 0))
        return std::nullopt;
    return -balance;
}

} // namespace MemberCredit

} // namespace kuv
