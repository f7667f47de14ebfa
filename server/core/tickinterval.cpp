/*
 * Converts the tick interval between its stored text in milliseconds and the slider's whole
 * seconds. bootstrap() supplies the start-up value and creates a missing row; applySliderSeconds()
 * stores later changes. Database failures are reported through error.
 */
#include "server/core/tickinterval.h"

#include "common/rounding.h"
#include "common/val.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/globalvariables.h"

#include <QSqlQuery>
#include <QVariant>

namespace kuv {

namespace TickInterval {

std::optional<int> bootstrap(const QSqlDatabase &db, QString *error)
{
    // The first row whose ID is exactly TIMERINTERVAL counts, as the variables grid shows it.
    auto rows = runQuery(db, QStringLiteral("SELECT ID, VAL FROM INITVAR"));
    if (!succeeded(rows, error))
        return std::nullopt;
    while (rows->next()) {
        // The stored number is returned as it is, not limited to the slider's range.
        if (rows->value(0).toString() == GlobalVariables::TIMERINTERVAL)
            return int(roundWhole(Val(rows->value(1).toString())));
    }
    if (!succeeded(runStatement(db, QStringLiteral("INSERT INTO INITVAR (ID, VAL) VALUES (?, ?)"),
                                {GlobalVariables::TIMERINTERVAL, QString::number(DEFAULT_MS)}), error))
        return std::nullopt;
    return DEFAULT_MS;
}

int sliderSeconds(int intervalMs)
{
    // 20400 ms shows as 20, while 0 shows as 1 and 90000 as 60.
    return qBound(SLIDER_MIN_SECONDS, int(roundWhole(intervalMs / 1000.0)), SLIDER_MAX_SECONDS);
}

int applySliderSeconds(const QSqlDatabase &db, int seconds, QString *error)
{
    // Limiting the seconds before multiplying keeps the result within 1000 to 60000.
    const int interval = qBound(SLIDER_MIN_SECONDS, seconds, SLIDER_MAX_SECONDS) * 1000;
    const auto stored = GlobalVariables::read(db, GlobalVariables::TIMERINTERVAL, error);
    // A failed read also leads to a write attempt. The interval is returned even when storing it
    // fails, so the caller learns of that only through error.
    if (!stored || Val(*stored) != interval)
        GlobalVariables::write(db, GlobalVariables::TIMERINTERVAL, QString::number(interval),
                               error);
    return interval;
}

QString sliderCaption(int seconds)
{
    return QStringLiteral("Timer Update Every ") + QString::number(seconds)
        + QStringLiteral(" Second(s) ");
}

} // namespace TickInterval

} // namespace kuv
