#include "server/billing/otherchargesmodel.h"

#include "common/numbermask.h"
#include "common/rounding.h"
#include "common/val.h"
#include "server/billing/chargedescriptions.h"
#include "server/billing/plainnumber.h"

namespace kuv {

namespace {

// Indexed by column number, so the order has to match ChargeColumn and the count COLUMN_COUNT.
const char *const HEADINGS[] = {"Description", "Qty", "Unit Price", "Amount", "Paid"};

ChargeColumn columnOf(const QModelIndex &index)
{
    return ChargeColumn(index.column());
}

bool isFigure(ChargeColumn column)
{
    return column == ChargeColumn::Qty || column == ChargeColumn::UnitPrice
        || column == ChargeColumn::Amount;
}

// A figure as the grid shows it (`forEditing` false) or as it is typed into.
QString figureText(const OtherCharge &charge, ChargeColumn column, bool forEditing)
{
    if (column == ChargeColumn::Qty)
        return forEditing ? plainNumber(charge.qty) : formatNumber(charge.qty, NumberMask::Fixed2);
    const Money figure = column == ChargeColumn::UnitPrice ? charge.unitPrice : charge.amount;
    return forEditing ? figure.plainText() : figure.text(NumberMask::Fixed2);
}

} // namespace

// The descriptions are a QObject, which cannot be copied; the model refers to the caller's object,
// which has to outlive it.
OtherChargesModel::OtherChargesModel(const QSqlDatabase &cafe,
                                     const ChargeDescriptions &descriptions, QObject *parent)
    : QAbstractTableModel(parent)
    , m_cafe(cafe)
    , m_descriptions(descriptions)
{
}

void OtherChargesModel::setRows(const QList<OtherCharge> &rows)
{
    // A reset makes views drop their old indexes, which may point past the end of the new rows.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

bool OtherChargesModel::load(const QString &stationNumber, QString *error)
{
    const auto rows = OtherCharges::readOpen(m_cafe, stationNumber, error);
    // A failed read keeps the rows shown so far.
    if (!rows)
        return false;
    setRows(*rows);
    return true;
}

std::optional<QString> OtherChargesModel::refusedNegative(const QModelIndex &index,
                                                          const QString &text) const
{
    // Nothing here means only that there is no negative entry to refuse, not that the cell can be
    // edited; flags() decides that.
    if (!index.isValid() || index.row() >= m_rows.size())
        return std::nullopt;
    return ChargeEdit::refusedNegative(columnOf(index), text, snapshotOf(m_rows.at(index.row())));
}

int OtherChargesModel::rowCount(const QModelIndex &parent) const
{
    // In a flat table a cell has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int OtherChargesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant OtherChargesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const OtherCharge &charge = m_rows.at(index.row());
    const ChargeColumn column = columnOf(index);
    if (column == ChargeColumn::Paid)
        return role == Qt::CheckStateRole ? QVariant(charge.paid ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    if (column == ChargeColumn::Description)
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(charge.description)
                                                               : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return figureText(charge, column, false);
    case Qt::EditRole:
        return figureText(charge, column, true);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant OtherChargesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0
        || section >= COLUMN_COUNT)
        return {};
    return QString::fromLatin1(HEADINGS[section]);
}

Qt::ItemFlags OtherChargesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const ChargeColumn column = columnOf(index);
    const bool typable = isFigure(column)
        || (column == ChargeColumn::Description && m_descriptionEditable);
    if (typable && !m_rows.at(index.row()).paid)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool OtherChargesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const ChargeColumn column = columnOf(index);
    const QString text = value.toString();
    OtherCharge charge = m_rows.at(index.row());
    if (column == ChargeColumn::Description) {
        charge.description = text;
    } else {
        if (refusedNegative(index, text))
            return false;
        const std::optional<ChargeFigures> figures = typedFigures(charge, column, text);
        const std::optional<ChargeFigures> after =
            figures ? ChargeEdit::afterUpdate(column, *figures) : std::nullopt;
        if (!after) {
            Q_EMIT refused(Money::OUT_OF_RANGE_MESSAGE);
            return false;
        }
        charge.qty = after->qty;
        charge.unitPrice = after->unitPrice;
        charge.amount = after->amount;
    }
    QString error;
    if (!OtherCharges::update(m_cafe, charge, &error)) {
        Q_EMIT refused(error);
        return false;
    }
    m_rows[index.row()] = charge;
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), COLUMN_COUNT - 1));
    if (column != ChargeColumn::Description) {
        Q_EMIT chargePriced(charge);
        Q_EMIT figuresChanged();
    }
    return true;
}

ChargeSnapshot OtherChargesModel::snapshotOf(const OtherCharge &charge) const
{
    // The item type is looked up anew from the current description, so it follows an edited
    // description.
    return {charge.qty, charge.unitPrice, charge.amount,
            m_descriptions.itemTypeOf(charge.description)};
}

// The charge's figures with the typed text in `column`; a text without a number counts as
// 0. Nothing when the typed amount lies outside the range of Money.
std::optional<ChargeFigures> OtherChargesModel::typedFigures(const OtherCharge &charge,
                                                             ChargeColumn column,
                                                             const QString &text) const
{
    ChargeFigures figures{charge.qty, charge.unitPrice, charge.amount};
    const double typed = Val(text);
    const std::optional<Money> money = Money::fromDouble(typed);
    if (column == ChargeColumn::Qty)
        figures.qty = typed;
    else if (column == ChargeColumn::UnitPrice && money)
        figures.unitPrice = *money;
    else if (column == ChargeColumn::Amount && money)
        figures.amount = *money;
    else
        return std::nullopt;
    if (!ChargeEdit::withinLimits(qMax(0.0, figures.qty), qMax(Money(), figures.unitPrice)))
        return std::nullopt;
    return figures;
}

} // namespace kuv
