/*
 * Reads the item master into two parallel lists: the entries the views show, and the items with
 * their cost, type and stock. The query composes each display text with its ID and price inside,
 * and the lookups later cut them out again at ">" and "#". The composed format and the parsing
 * functions must therefore change together.
 */
#include "server/billing/inventoryitems.h"

#include "common/val.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"

namespace kuv {

namespace {

QString itemListQuery(SqlEngine engine)
{
    // Parts with inner single quotes are SQL text literals, the others are columns or expressions.
    const QString descript = concatenationExpression(
        {QStringLiteral("ID"), QStringLiteral("'> '"), QStringLiteral("DESCRIP"),
         QStringLiteral("' #'"), numberTextExpression(engine, QStringLiteral("PRICE")),
         QStringLiteral("'# ['"), numberTextExpression(engine, QStringLiteral("UNITQTY")),
         QStringLiteral("']'")});
    // requery reads these columns by position, 0 for ID up to 5 for DESCRIPT, so their order must
    // stay.
    return QStringLiteral("SELECT ID, COST, ITEMTYPE, PRICE AS UNITPRICE, UNITS, %1 AS DESCRIPT, "
                          "DESCRIP FROM INVM ORDER BY DESCRIP")
        .arg(descript);
}

} // namespace

InventoryItems::InventoryItems(const QSqlDatabase &inventory, QObject *parent)
    : ChargeDescriptions(parent)
    , m_db(inventory)
{
}

bool InventoryItems::requery(QString *error)
{
    auto query = runQuery(m_db, itemListQuery(engineOf(m_db)));
    if (!succeeded(query, error))
        return false;
    QList<ChargeDescription> entries;
    QList<InventoryItem> items;
    // Entry ids are row numbers from 1, not item IDs, so setEntries resets the views only when the
    // number of items changes.
    qint64 row = 0;
    while (query->next()) {
        const InventoryItem item{query->value(0).toString(),
                                 Money::fromStored(query->value(1).toDouble()),
                                 query->value(2).toInt(), query->value(4).toDouble()};
        items.append(item);
        entries.append({++row, query->value(5).toString(),
                        Money::fromStored(query->value(3).toDouble()), item.itemType});
    }
    // Both lists are replaced only once the query has succeeded. The items go first, because
    // setEntries signals the views, and a lookup made in response should find the new items.
    m_items = items;
    setEntries(entries);
    return true;
}

std::optional<Money> InventoryItems::unitPriceFor(const QString &chosen) const
{
    const qsizetype first = chosen.indexOf(QLatin1Char('#'));
    if (first < 0)
        return std::nullopt;
    // With a single "#" the price runs to the end of the text.
    qsizetype second = chosen.indexOf(QLatin1Char('#'), first + 1);
    if (second < 0)
        second = chosen.size();
    // "7> Cola # 25# [ 1]" gives 25. No number between the marks, or one outside the range of
    // Money, gives a price of 0, whereas a text without "#" leaves the price unset.
    return Money::fromDouble(Val(chosen.mid(first + 1, second - first - 1))).value_or(Money());
}

int InventoryItems::itemTypeOf(const QString &description) const
{
    const std::optional<InventoryItem> item = FindInvItem(description);
    return item ? item->itemType : 0;
}

std::optional<QString> InventoryItems::itemIdOf(const QString &description)
{
    // The search starts at the second character, so a leading ">" belongs to the ID: ">A> x" gives
    // ">A".
    const qsizetype end = description.indexOf(QLatin1Char('>'), 1);
    if (end < 0)
        return std::nullopt;
    return description.left(end);
}

std::optional<InventoryItem> InventoryItems::FindInvItem(const QString &description) const
{
    const std::optional<QString> id = itemIdOf(description);
    if (!id)
        return std::nullopt;
    for (const InventoryItem &item : m_items) {
        // The match is exact, including case and blanks.
        if (item.id == *id)
            return item;
    }
    return std::nullopt;
}

} // namespace kuv
