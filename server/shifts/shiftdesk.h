#pragma once

#include "common/result.h"
#include "server/shifts/shift.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class Clock;

namespace kuv {

class ActivityLog;

// The counter's shifts as an administrator works them, for the console and the web alike:
// any administrator opens a shift and closes their own; the chief administrator sees and
// closes every shift, everybody else sees only their own. Each opening and closing is logged.
class ShiftDesk
{
public:
    ShiftDesk(const QSqlDatabase &cafe, const Clock &clock, ActivityLog *log = nullptr);

    Result<Shift> open(const QString &user, Money openingFloat) const;
    Result<ShiftAccount> close(const QString &user, qint64 id, Money counted) const;

    // The open shift, whoever's it is (everybody may know whether the drawer is in a shift).
    Result<std::optional<Shift>> current() const;
    // The open shift with its figures, for its own administrator or the chief.
    Result<ShiftAccount> currentAccount(const QString &user) const;

    // The shifts the user may see, of one day or of every day.
    Result<QList<Shift>> list(const QString &user, const QDate &day = QDate()) const;
    Result<ShiftAccount> account(const QString &user, qint64 id) const;
    Result<QList<ShiftAccount>> dayAccounts(const QString &user, const QDate &day) const;

    // Whether a bill saved now goes into the open shift; false when it waits for the next.
    Result<bool> shiftIsOpen() const;
    // Whether the café keeps shifts (one was ever opened) and none is open now: a bill saved
    // now waits for the next shift, and the operator is told so. A café that keeps no
    // shifts is never told.
    bool savesOutsideShift() const;

    static bool maySee(const QString &user, const Shift &shift);

    // An amount of cash as typed: a number not below 0 ("500", "12.50"); nothing for an
    // empty text or anything else, so a close never counts a blank box as 0.
    static std::optional<Money> typedCash(const QString &text);

    // What the operator is told when a bill is saved while no shift is open.
    static const QString OUTSIDE_SHIFT_MESSAGE;

private:
    QDateTime now() const;
    // Shift `id` if `user` may see it; else why not.
    Result<Shift> visible(const QString &user, qint64 id) const;

    QSqlDatabase m_cafe;
    const Clock &m_clock;
    ActivityLog *m_log;
};

} // namespace kuv
