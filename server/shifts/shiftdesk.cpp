/*
 * Puts the rules of who may do what in front of the shift table: amounts and rights are checked
 * here, then the table does the reading and writing. Reads of a single shift by number go through
 * visible(), lists are filtered with maySee(), and both use the same rule. Opening and closing are
 * logged after they succeed, if there is a log.
 */
#include "server/shifts/shiftdesk.h"

#include "common/clock.h"
#include "common/numbermask.h"
#include "server/core/activitylog.h"
#include "server/core/consolerights.h"
#include "server/shifts/shifttable.h"

#include <QLocale>

namespace kuv {

namespace {

QString amountText(Money amount)
{
    return amount.text(NumberMask::Fixed2);
}

// Spaces around a name do not count, but upper and lower case do: "admin " matches "admin", not
// "Admin".
bool sameAdministrator(const QString &a, const QString &b)
{
    return a.trimmed() == b.trimmed();
}

Failure notYours(qint64 id)
{
    return Failure{QStringLiteral("Shift %1 is another administrator's.").arg(id)};
}

} // namespace

const QString ShiftDesk::OUTSIDE_SHIFT_MESSAGE = QStringLiteral(
    "No shift is open: this bill's cash is counted in the next shift.");

ShiftDesk::ShiftDesk(const QSqlDatabase &cafe, const Clock &clock, ActivityLog *log)
    : m_cafe(cafe)
    , m_clock(clock)
    , m_log(log)
{
}

// The current time cut to whole seconds, so 250 ms past a second becomes the second itself.
// Openings and closings both take their time from here.
QDateTime ShiftDesk::now() const
{
    const QDateTime t = m_clock.now();
    return t.addMSecs(-t.time().msec());
}

bool ShiftDesk::maySee(const QString &user, const Shift &shift)
{
    return ConsoleRights::isChiefAdministrator(user) || sameAdministrator(user, shift.admin);
}

// Read with the C locale, so the decimal mark is a point whatever the computer's settings.
std::optional<Money> ShiftDesk::typedCash(const QString &text)
{
    bool number = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &number);
    if (!number || value < 0)
        return std::nullopt;
    return Money::fromDouble(value);
}

// Three refusals are kept apart: the read failed, there is no such shift, or it belongs to
// somebody else. The result holds an optional, hence the two tests before the shift is used.
Result<Shift> ShiftDesk::visible(const QString &user, qint64 id) const
{
    const Result<std::optional<Shift>> found = ShiftTable::read(m_cafe, id);
    if (!found)
        return Failure{found.error()};
    if (!*found)
        return Failure{QStringLiteral("There is no shift %1.").arg(id)};
    if (!maySee(user, **found))
        return notYours(id);
    return **found;
}

Result<Shift> ShiftDesk::open(const QString &user, Money openingFloat) const
{
    if (openingFloat < Money())
        return Failure{QStringLiteral("The opening float cannot be below 0.")};
    Result<Shift> opened = ShiftTable::openShift(m_cafe, user.trimmed(), openingFloat, now());
    // A refused or failed opening leaves no log line.
    if (opened && m_log)
        m_log->LogWindow(QStringLiteral("Shift open -> ") + opened->admin + QStringLiteral(" Float ")
                         + amountText(openingFloat));
    return opened;
}

Result<ShiftAccount> ShiftDesk::close(const QString &user, qint64 id, Money counted) const
{
    if (counted < Money())
        return Failure{QStringLiteral("The counted cash cannot be below 0.")};
    // The right is checked before the table is asked to close anything. A count of 0 passes the
    // test above, as an empty drawer is a valid count.
    if (const Result<Shift> found = visible(user, id); !found)
        return Failure{found.error()};
    Result<ShiftAccount> closed = ShiftTable::closeShift(m_cafe, id, counted, user.trimmed(), now());
    // The log names the shift's own administrator, who is not `user` when the chief closes
    // somebody else's shift.
    if (closed && m_log)
        m_log->LogWindow(QStringLiteral("Shift close -> ") + closed->shift.admin
                         + QStringLiteral(" Expected ") + amountText(closed->figures.expected)
                         + QStringLiteral(" Counted ") + amountText(counted)
                         + QStringLiteral(" Difference ") + amountText(closed->difference().value_or(Money())));
    return closed;
}

Result<std::optional<Shift>> ShiftDesk::current() const
{
    return ShiftTable::open(m_cafe);
}

// With no open shift this is a failure, whereas current() gives an empty optional for the same
// case.
Result<ShiftAccount> ShiftDesk::currentAccount(const QString &user) const
{
    const Result<std::optional<Shift>> open = current();
    if (!open)
        return Failure{open.error()};
    if (!*open)
        return Failure{QStringLiteral("No shift is open.")};
    if (!maySee(user, **open))
        return notYours((*open)->id);
    return ShiftTable::account(m_cafe, **open);
}

// The table gives the shifts of everybody; those the user may not see are left out silently,
// without an error.
Result<QList<Shift>> ShiftDesk::list(const QString &user, const QDate &day) const
{
    Result<QList<Shift>> all = ShiftTable::list(m_cafe, day);
    if (!all)
        return all;
    QList<Shift> visible;
    for (const Shift &shift : *all) {
        if (maySee(user, shift))
            visible.append(shift);
    }
    return visible;
}

Result<ShiftAccount> ShiftDesk::account(const QString &user, qint64 id) const
{
    const Result<Shift> found = visible(user, id);
    if (!found)
        return Failure{found.error()};
    return ShiftTable::account(m_cafe, *found);
}

// All or nothing: if one account cannot be read, the whole day fails, so a day's report is not
// drawn up with a shift left out.
Result<QList<ShiftAccount>> ShiftDesk::dayAccounts(const QString &user, const QDate &day) const
{
    const Result<QList<Shift>> shifts = list(user, day);
    if (!shifts)
        return Failure{shifts.error()};
    QList<ShiftAccount> accounts;
    for (const Shift &shift : *shifts) {
        Result<ShiftAccount> one = ShiftTable::account(m_cafe, shift);
        if (!one)
            return Failure{one.error()};
        accounts.append(*one);
    }
    return accounts;
}

// False when the latest shift cannot be read, when there has never been one, and when it is still
// open. The tests run from left to right, so the shift is looked at only once it is known to be
// there.
bool ShiftDesk::savesOutsideShift() const
{
    const Result<std::optional<Shift>> latest = ShiftTable::latest(m_cafe);
    return latest && *latest && !(*latest)->isOpen();
}

// Unlike savesOutsideShift(), this passes a failed read on to the caller instead of answering
// false.
Result<bool> ShiftDesk::shiftIsOpen() const
{
    const Result<std::optional<Shift>> open = current();
    if (!open)
        return Failure{open.error()};
    return open->has_value();
}

} // namespace kuv
