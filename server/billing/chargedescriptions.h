#pragma once

#include "common/money.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <optional>

namespace kuv {

// One description a charge can be given, with its price.
struct ChargeDescription {
    qint64 id = 0;
    QString description;
    Money unitPrice;
    int itemType = 0; // 0 for an entry that is no inventory item
};

// The descriptions cursor: the descriptions to choose from for other charges, with their
// prices. The café's own price list (OthersDescList) serves while no inventory database is
// in use; the inventory module brings a second kind read from its item master, with its
// own pricing of a chosen text and its own item types. Shown as the columns "Description"
// and "Unit Price".
class ChargeDescriptions : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DescriptionColumn = 0, UnitPriceColumn = 1 };

    using QAbstractTableModel::QAbstractTableModel;

    // Reads the descriptions again. False with *error set when they cannot be read; the
    // entries then stay as they were.
    virtual bool requery(QString *error = nullptr) = 0;

    // The unit price of a new charge described by `chosen` (the drop-down's text), or
    // nothing when the price is to stay unset.
    virtual std::optional<Money> unitPriceFor(const QString &chosen) const = 0;

    // The item type of a charge's description; 0 when it names no inventory item.
    virtual int itemTypeOf(const QString &description) const = 0;

    const QList<ChargeDescription> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    // Replaces the entries; while the same entries come back in the same order only their
    // cells change, so a grid keeps its current cell.
    void setEntries(const QList<ChargeDescription> &entries);

    QList<ChargeDescription> m_entries;
};

} // namespace kuv
