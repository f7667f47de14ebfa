#pragma once

#include "server/billing/chargeedit.h"
#include "server/billing/othercharges.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>

#include <optional>

namespace kuv {

class ChargeDescriptions;

// The open charges of the bill, for the grid `grdOTHERS`: "Description", "Qty", "Unit
// Price", "Amount" (all three as "0.00") and "Paid". A cell typed into is written at once
// with what it implies: a new quantity or unit price prices the charge, a typed amount
// derives the unit price or the quantity. A negative quantity or unit price is refused, and
// so is a negative amount unless the charge is an inventory item of type 2. Paid charges
// take no typing.
class OtherChargesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int COLUMN_COUNT = 5;

    OtherChargesModel(const QSqlDatabase &cafe, const ChargeDescriptions &descriptions,
                      QObject *parent = nullptr);

    // Whether descriptions may be typed: not while they come from the inventory.
    void setDescriptionEditable(bool editable) { m_descriptionEditable = editable; }

    const QList<OtherCharge> &rows() const { return m_rows; }
    void setRows(const QList<OtherCharge> &rows);
    // Reads the station's open charges again. False with *error set when they cannot be read.
    bool load(const QString &stationNumber, QString *error = nullptr);

    // What a cell holds while it is being edited shall become: the figure it had, when the
    // typed text is a refused negative number; nothing when the text may stand.
    std::optional<QString> refusedNegative(const QModelIndex &index, const QString &text) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // A charge's quantity, unit price or amount changed: the totals follow.
    void figuresChanged();
    // The charge as written after its quantity, unit price or amount was typed.
    void chargePriced(const OtherCharge &charge);
    // A typed value was not taken; the text tells the operator why.
    void refused(const QString &message);

private:
    ChargeSnapshot snapshotOf(const OtherCharge &charge) const;
    std::optional<ChargeFigures> typedFigures(const OtherCharge &charge, ChargeColumn column,
                                              const QString &text) const;

    QSqlDatabase m_cafe;
    const ChargeDescriptions &m_descriptions;
    QList<OtherCharge> m_rows;
    bool m_descriptionEditable = true;
};

} // namespace kuv
