#include "server/billing/othercharges.h"

#include "common/numbermask.h"
#include "common/rounding.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/tablekeys.h"

namespace kuv {

namespace OtherCharges {

namespace {

// Puts the key column's name in place of each %1. Values are not inserted this way; they are bound
// to the question marks.
QString withKey(const char *sql)
{
    return QString::fromLatin1(sql).arg(QLatin1String(BILLOTHERS_KEY_COLUMN));
}

} // namespace

std::optional<QList<OtherCharge>> readOpen(const QSqlDatabase &cafe, const QString &stationNumber,
                                           QString *error)
{
    auto query = runQuery(cafe,
                          withKey("SELECT %1, PCNO, ADMIN, MEMBER, DESCRIPT, QTY, UNITPRICE, "
                                  "AMOUNT, START, PAID FROM BILLOTHERS "
                                  "WHERE PCNO = ? AND PAID = 0 ORDER BY %1"),
                          {stationNumber});
    if (!succeeded(query, error))
        return std::nullopt;
    QList<OtherCharge> charges;
    while (query->next()) {
        OtherCharge charge;
        charge.key = query->value(0).toLongLong();
        charge.pcNo = query->value(1).toString();
        charge.admin = query->value(2).toString();
        charge.member = query->value(3).toString();
        charge.description = query->value(4).toString();
        charge.qty = query->value(5).toDouble();
        charge.unitPrice = Money::fromDouble(query->value(6).toDouble()).value_or(Money());
        charge.amount = Money::fromDouble(query->value(7).toDouble()).value_or(Money());
        charge.start = query->value(8).toDouble();
        charge.paid = query->value(9).toInt() != 0;
        charges.append(charge);
    }
    return charges;
}

QString logLine(const OtherCharge &charge)
{
    return QStringLiteral("Other charge -> %1 %2 %3 x %4 = %5")
        .arg(charge.pcNo.trimmed(), charge.description, QString::number(charge.qty, 'g', 15),
             charge.unitPrice.text(NumberMask::Fixed2), charge.amount.text(NumberMask::Fixed2));
}

bool add(const QSqlDatabase &cafe, const OtherCharge &charge, QString *error)
{
    return succeeded(runStatement(cafe,
                                  QStringLiteral("INSERT INTO BILLOTHERS (PCNO, ADMIN, MEMBER, DESCRIPT, "
                                                 "QTY, UNITPRICE, AMOUNT, START, PAID) "
                                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                  {charge.pcNo, charge.admin, charge.member, charge.description,
                                   charge.qty, charge.unitPrice.toDouble(), charge.amount.toDouble(),
                                   charge.start, charge.paid ? 1 : 0}), error);
}

bool update(const QSqlDatabase &cafe, const OtherCharge &charge, QString *error)
{
    return succeeded(runStatement(cafe,
                                  withKey("UPDATE BILLOTHERS SET DESCRIPT = ?, QTY = ?, UNITPRICE = ?, "
                                          "AMOUNT = ? WHERE %1 = ?"),
                                  {charge.description, charge.qty, charge.unitPrice.toDouble(),
                                   charge.amount.toDouble(), charge.key}), error);
}

bool remove(const QSqlDatabase &cafe, qint64 key, QString *error)
{
    return succeeded(runStatement(cafe, withKey("DELETE FROM BILLOTHERS WHERE %1 = ?"), {key}), error);
}

bool markPaid(const QSqlDatabase &cafe, qint64 key, QString *error)
{
    // From then on readOpen() leaves the charge out.
    return succeeded(runStatement(cafe, withKey("UPDATE BILLOTHERS SET PAID = 1 WHERE %1 = ?"), {key}), error);
}

} // namespace OtherCharges

} // namespace kuv
