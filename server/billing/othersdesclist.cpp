#include "server/billing/othersdesclist.h"

#include "common/numbertext.h"
#include "common/rounding.h"
#include "server/core/db/sqlrunner.h"

namespace kuv {

namespace {

const QString UNIT_PRICE_EXPECTED =
    QStringLiteral("The unit price is an amount of money, like 5.00.");

} // namespace

OthersDescList::OthersDescList(const QSqlDatabase &db, QObject *parent)
    : ChargeDescriptions(parent)
    , m_db(db)
{
}

bool OthersDescList::requery(QString *error)
{
    auto query = runQuery(m_db, QStringLiteral("SELECT ID, DESCRIPT, UNITPRICE FROM OTHERSDESC ORDER BY ID"));
    if (!succeeded(query, error))
        return false;
    QList<ChargeDescription> entries;
    while (query->next())
        entries.append({query->value(0).toLongLong(), query->value(1).toString(),
                        Money::fromStored(query->value(2).toDouble()), 0});
    setEntries(entries);
    return true;
}

std::optional<Money> OthersDescList::unitPriceFor(const QString &chosen) const
{
    const QString wanted = chosen.trimmed();
    for (const ChargeDescription &entry : m_entries) {
        if (entry.description.trimmed() == wanted)
            return entry.unitPrice;
    }
    return Money();
}

bool OthersDescList::removeEntry(int row, QString *error)
{
    // The empty last row has nothing to delete. This return leaves *error untouched.
    if (row < 0 || row >= m_entries.size())
        return false;
    if (!succeeded(runStatement(m_db, QStringLiteral("DELETE FROM OTHERSDESC WHERE ID = ?"),
                                {m_entries.at(row).id}), error))
        return false;
    return requery(error);
}

int OthersDescList::rowCount(const QModelIndex &parent) const
{
    // With 3 entries this gives 4 rows, the fourth being the empty one. A valid parent is a cell,
    // and cells of a table have no children.
    return parent.isValid() ? 0 : int(m_entries.size()) + 1;
}

Qt::ItemFlags OthersDescList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool OthersDescList::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() > m_entries.size())
        return false;
    const bool newRow = index.row() == m_entries.size();
    ChargeDescription entry = newRow ? ChargeDescription{} : m_entries.at(index.row());
    const QString text = value.toString();
    if (index.column() == UnitPriceColumn) {
        const std::optional<double> price = numberFromText(text);
        const std::optional<Money> money = price ? Money::fromDouble(*price) : std::nullopt;
        if (!money) {
            Q_EMIT writeFailed(notANumberMessage(text, UNIT_PRICE_EXPECTED));
            return false;
        }
        entry.unitPrice = *money;
    } else
        entry.description = text.left(DESCRIPTION_LENGTH);
    if (newRow && entry.description.trimmed().isEmpty() && entry.unitPrice == Money())
        return false; // nothing typed: no entry
    QString error;
    if (!write(index.row(), entry, &error) || !requery(&error)) {
        Q_EMIT writeFailed(error);
        return false;
    }
    return true;
}

bool OthersDescList::write(int row, const ChargeDescription &entry, QString *error)
{
    if (row == m_entries.size())
        return succeeded(runStatement(m_db, QStringLiteral("INSERT INTO OTHERSDESC (DESCRIPT, UNITPRICE) VALUES (?, ?)"),
                                      {entry.description, entry.unitPrice.toDouble()}), error);
    return succeeded(runStatement(m_db, QStringLiteral("UPDATE OTHERSDESC SET DESCRIPT = ?, UNITPRICE = ? WHERE ID = ?"),
                                  {entry.description, entry.unitPrice.toDouble(), entry.id}), error);
}

} // namespace kuv
