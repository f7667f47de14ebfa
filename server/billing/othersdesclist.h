#pragma once

#include "server/billing/chargedescriptions.h"

#include <QSqlDatabase>

namespace kuv {

// The café's own price list for other charges (table OTHERSDESC), maintained by typing into
// the Administration tab's grid: a cell edit is written at once, a description or price
// typed into the empty last row adds an entry, and removeEntry deletes one. A chosen text
// is priced by the first entry with the same description (surrounding blanks ignored,
// letter case counts), or 0 when none has it.
class OthersDescList : public ChargeDescriptions
{
    Q_OBJECT
public:
    // The longest description the list keeps.
    static constexpr int DESCRIPTION_LENGTH = 40;

    explicit OthersDescList(const QSqlDatabase &db, QObject *parent = nullptr);

    bool requery(QString *error = nullptr) override;
    std::optional<Money> unitPriceFor(const QString &chosen) const override;
    int itemTypeOf(const QString &) const override { return 0; }

    bool removeEntry(int row, QString *error = nullptr);

    // The entries and one empty row for a new entry.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // A change typed into the grid could not be written, or was refused (a unit price that
    // is not a number); `error` says why.
    void writeFailed(const QString &error);

private:
    bool write(int row, const ChargeDescription &entry, QString *error);

    QSqlDatabase m_db;
};

} // namespace kuv
