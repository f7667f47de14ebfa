/*
 * Reads and writes shifts, and works out which cash records and charges each one counts. A row
 * belongs to a shift by its SHIFT column, and NULL means it still waits, so an open shift's
 * account changes as rows are saved. Opening counts the waiting cash records and inserts the
 * shift. Closing stamps the waiting rows with the shift's number, computes the account from those
 * stamped rows and stores the figures. Both run in one transaction, and failures come back as a
 * Failure carrying the error text.
 */
#include "server/shifts/shifttable.h"

#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"

#include <QSqlQuery>

namespace kuv {

namespace {

// shiftAt reads these columns by position, so a change in their order or number has to be made
// there too. The trailing space lets a WHERE clause or ORDER BY be appended directly.
const QString SHIFT_COLUMNS = QStringLiteral(
    "SELECT ID, ADMIN, OPENED, CLOSED, CLOSEDBY, OPENINGFLOAT, COUNTED, CARRIEDIN FROM SHIFTS ");

// A NULL or non-numeric column converts to 0.0, and an amount that Money refuses becomes a default
// Money, so reading a row never fails over a single figure.
Money money(const QVariant &value)
{
    return Money::fromDouble(value.toDouble()).value_or(Money());
}

Shift shiftAt(const QSqlQuery &query)
{
    Shift shift;
    shift.id = query.value(0).toLongLong();
    shift.admin = query.value(1).toString();
    shift.opened = fromDbDateTime(query.value(2));
    shift.closed = fromDbDateTime(query.value(3));
    shift.closedBy = query.value(4).toString();
    shift.openingFloat = money(query.value(5));
    // Kept apart from zero: a shift nobody has counted yet leaves `counted` unset, while a drawer
    // counted as empty holds 0.
    if (!query.value(6).isNull())
        shift.counted = money(query.value(6));
    shift.carriedIn = query.value(7).toInt();
    return shift;
}

// `where` is a whole clause including its WHERE, or empty for all shifts; `values` fill its
// placeholders from left to right. The fixed order by ID is what lets first() pick predictably.
Result<QList<Shift>> shifts(const QSqlDatabase &cafe, const QString &where, const QVariantList &values)
{
    Result<QSqlQuery> query = runQuery(cafe, SHIFT_COLUMNS + where + QStringLiteral(" ORDER BY ID"), values);
    if (!query)
        return Failure{query.error()};
    QList<Shift> found;
    while (query->next())
        found.append(shiftAt(*query));
    return found;
}

// Keeps two outcomes apart: a failed query stays a Failure, while a query that found no row
// succeeds with an empty optional. Callers therefore test the result first and the optional
// second.
Result<std::optional<Shift>> first(Result<QList<Shift>> found)
{
    if (!found)
        return Failure{found.error()};
    if (found->isEmpty())
        return std::optional<Shift>();
    return std::optional<Shift>(found->first());
}

// The rows a shift counts: its own once closed, the waiting ones while open.
QString ownedBy(const Shift &shift, QVariantList &values)
{
    // The value is added only together with its placeholder. The NULL test has none, so an open
    // shift must leave `values` empty or the bound values would not match the statement.
    if (!shift.isOpen()) {
        values.append(shift.id);
        return QStringLiteral("SHIFT = ?");
    }
    return QStringLiteral("SHIFT IS NULL");
}

// The rows of `selectFrom` ("SELECT ... WHERE [condition AND]") the shift counts, in
// `order`, each made by `rowAt`.
template<typename Row, typename RowAt>
Result<QList<Row>> rowsOf(const QSqlDatabase &cafe, const Shift &shift, const QString &selectFrom,
                          const QString &order, RowAt rowAt)
{
    // `selectFrom` has to end in WHERE or AND, because the ownership condition is appended
    // directly. For charges of closed shift 7 the text ends "WHERE PAID <> 0 AND SHIFT = ? ORDER
    // BY START" with 7 bound; while it is open, the middle reads "SHIFT IS NULL" and nothing is
    // bound.
    QVariantList values;
    const QString where = ownedBy(shift, values);
    Result<QSqlQuery> query = runQuery(cafe, selectFrom + where + QStringLiteral(" ORDER BY ") + order, values);
    if (!query)
        return Failure{query.error()};
    QList<Row> rows;
    while (query->next())
        rows.append(rowAt(*query));
    return rows;
}

Result<QList<ShiftCashEntry>> cashOf(const QSqlDatabase &cafe, const Shift &shift)
{
    return rowsOf<ShiftCashEntry>(
        cafe, shift, QStringLiteral("SELECT ID, PCNO, START, ADMIN, TOTALAMT, CASHRECV, CHANGE FROM CASH WHERE "),
        QStringLiteral("START, ID"), [](const QSqlQuery &row) {
            return ShiftCashEntry{row.value(0).toLongLong(), row.value(1).toString(), fromDbDateTime(row.value(2)),
                                  row.value(3).toString(), money(row.value(4)), money(row.value(5)),
                                  money(row.value(6))};
        });
}

// Only paid charges count. The filter matches the one in claimWaitingRows, so an open shift shows
// the same charges that closing it would claim.
Result<QList<ShiftCharge>> chargesOf(const QSqlDatabase &cafe, const Shift &shift)
{
    return rowsOf<ShiftCharge>(
        cafe, shift, QStringLiteral("SELECT PCNO, ADMIN, DESCRIPT, AMOUNT FROM BILLOTHERS WHERE PAID <> 0 AND "),
        QStringLiteral("START"), [](const QSqlQuery &row) {
            return ShiftCharge{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                               money(row.value(3))};
        });
}

// Unpaid charges are left without a shift, so one paid later falls to whichever shift claims it
// then. The two updates belong together, which is why this runs inside the caller's transaction: a
// failure in the second must not leave only the cash claimed.
Result<void> claimWaitingRows(const QSqlDatabase &cafe, qint64 id)
{
    if (Result<void> cash = runStatement(cafe, QStringLiteral("UPDATE CASH SET SHIFT = ? WHERE SHIFT IS NULL"), {id});
        !cash)
        return cash;
    return runStatement(cafe,
                        QStringLiteral("UPDATE BILLOTHERS SET SHIFT = ? WHERE SHIFT IS NULL AND PAID <> 0"),
                        {id});
}

// `shift.counted` is dereferenced unchecked, so it must be set before the call; closeShift does
// so.
Result<void> storeClosing(const QSqlDatabase &cafe, const ShiftAccount &closing)
{
    const Shift &shift = closing.shift;
    const ShiftFigures &figures = closing.figures;
    return runStatement(cafe,
                        QStringLiteral("UPDATE SHIFTS SET CLOSED = ?, CLOSEDBY = ?, CASHTAKEN = ?, "
                                       "CHANGEGIVEN = ?, EXPECTED = ?, COUNTED = ? WHERE ID = ?"),
                        {toDbDateTime(shift.closed), shift.closedBy, figures.cashTaken.toDouble(),
                         figures.changeGiven.toDouble(), figures.expected.toDouble(),
                         shift.counted->toDouble(), shift.id});
}

} // namespace

namespace ShiftTable {

Result<std::optional<Shift>> open(const QSqlDatabase &cafe)
{
    return first(shifts(cafe, QStringLiteral("WHERE CLOSED IS NULL"), {}));
}

Result<std::optional<Shift>> read(const QSqlDatabase &cafe, qint64 id)
{
    return first(shifts(cafe, QStringLiteral("WHERE ID = ?"), {id}));
}

Result<std::optional<Shift>> latest(const QSqlDatabase &cafe)
{
    // In an empty table MAX(ID) is NULL, which equals no ID, so the result is an empty optional
    // and not an error.
    return first(shifts(cafe, QStringLiteral("WHERE ID = (SELECT MAX(ID) FROM SHIFTS)"), {}));
}

Result<QList<Shift>> list(const QSqlDatabase &cafe, const QDate &day)
{
    if (!day.isValid())
        return shifts(cafe, QString(), {});
    // OPENED is 'YYYY-MM-DD HH:MM:SS' text on every engine: the day is its first ten characters.
    const QDateTime from(day, QTime(0, 0));
    // The upper bound is excluded. For 5 March the range runs from 5 March 00:00:00 up to 6 March
    // 00:00:00, so a shift opened at 23:59:59 is listed and one opened at the following midnight
    // belongs to the next day.
    const QDateTime to(day.addDays(1), QTime(0, 0));
    return shifts(cafe, QStringLiteral("WHERE OPENED >= ? AND OPENED < ?"),
                  {toDbDateTime(from), toDbDateTime(to)});
}

Result<Shift> openShift(const QSqlDatabase &cafe, const QString &admin, Money openingFloat,
                        const QDateTime &now)
{
    SqlTransaction transaction(cafe);
    if (!transaction.isActive())
        return Failure{transaction.error()};
    // Checked inside the transaction that inserts, so the check and the new row belong to one unit
    // of work.
    const Result<std::optional<Shift>> current = open(cafe);
    if (!current)
        return Failure{current.error()};
    if (*current)
        return Failure{QStringLiteral("A shift is open already: %1's, since %2. It is closed first.")
                           .arg((*current)->admin, toDbDateTime((*current)->opened))};
    // Taken before the insert and stored as CARRIEDIN: the number of cash records saved while no
    // shift was open. Records saved later do not change it. Waiting charges are not part of the
    // number.
    const Result<int> waiting = waitingCashRecords(cafe);
    if (!waiting)
        return Failure{waiting.error()};
    if (Result<void> added = runStatement(
            cafe,
            QStringLiteral("INSERT INTO SHIFTS (ADMIN, OPENED, OPENINGFLOAT, CARRIEDIN) VALUES (?, ?, ?, ?)"),
            {admin, toDbDateTime(now), openingFloat.toDouble(), *waiting});
        !added)
        return Failure{added.error()};
    // Read back to learn the ID the database gave the row. As no shift was open before the insert,
    // the open one found here is the new one.
    const Result<std::optional<Shift>> opened = open(cafe);
    if (!opened || !*opened)
        return Failure{opened ? QStringLiteral("the new shift was not found") : opened.error()};
    if (!transaction.commit())
        return Failure{transaction.error()};
    return **opened;
}

Result<ShiftAccount> closeShift(const QSqlDatabase &cafe, qint64 id, Money counted,
                                const QString &closedBy, const QDateTime &now)
{
    SqlTransaction transaction(cafe);
    if (!transaction.isActive())
        return Failure{transaction.error()};
    const Result<std::optional<Shift>> found = read(cafe, id);
    if (!found)
        return Failure{found.error()};
    // Covers an unknown ID as well as a shift closed earlier, so a second close cannot overwrite
    // the stored figures.
    if (!*found || !(*found)->isOpen())
        return Failure{QStringLiteral("Shift %1 is not open.").arg(id)};
    // Has to come before account(): the copy below is marked closed, so its rows are looked up by
    // SHIFT = id, and rows not yet claimed would be missing from the figures.
    if (Result<void> claimed = claimWaitingRows(cafe, id); !claimed)
        return Failure{claimed.error()};
    // Works on a copy that carries the closing values, as the row in SHIFTS is still open until
    // storeClosing writes it.
    Shift closing = **found;
    closing.closed = now;
    closing.closedBy = closedBy;
    closing.counted = counted;
    Result<ShiftAccount> closed = account(cafe, closing);
    if (!closed)
        return closed;
    if (Result<void> stored = storeClosing(cafe, *closed); !stored)
        return Failure{stored.error()};
    if (!transaction.commit())
        return Failure{transaction.error()};
    return closed;
}

Result<ShiftAccount> account(const QSqlDatabase &cafe, const Shift &shift)
{
    Result<QList<ShiftCashEntry>> cash = cashOf(cafe, shift);
    if (!cash)
        return Failure{cash.error()};
    Result<QList<ShiftCharge>> charges = chargesOf(cafe, shift);
    if (!charges)
        return Failure{charges.error()};
    // No figures means a sum left the range of Money. closeShift then returns before its commit.
    const std::optional<ShiftFigures> figures = shiftFigures(shift, *cash, *charges);
    if (!figures)
        return Failure{Money::OUT_OF_RANGE_MESSAGE};
    return ShiftAccount{shift, *cash, *charges, *figures};
}

Result<int> waitingCashRecords(const QSqlDatabase &cafe)
{
    Result<QSqlQuery> query = runQuery(cafe, QStringLiteral("SELECT COUNT(*) FROM CASH WHERE SHIFT IS NULL"));
    if (!query)
        return Failure{query.error()};
    return query->next() ? query->value(0).toInt() : 0;
}

} // namespace ShiftTable

} // namespace kuv
