#pragma once

#include "server/stations/keyedtablemodel.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace kuv {

// One row of INITVAR: a global variable's name and its value, always text (Null in a row
// nobody has given a value yet).
struct GlobalVariable {
    QString id;
    QVariant value;
};

// The variables grid cursor: every row of INITVAR as the global variables grid shows it,
// "Variable" (ID) and "Value" (VAL). The operator edits values only; a value is stored as
// typed, and only while the row still holds what the grid read, so an interval the tick
// slider wrote meanwhile is not overwritten with an old one.
class GlobalVariablesModel : public KeyedTableModel<GlobalVariable, QString>
{
    Q_OBJECT
public:
    enum Column { Variable = 0, Value, COLUMN_COUNT };

    explicit GlobalVariablesModel(const QSqlDatabase &cafe, QObject *parent = nullptr);

    // Re-reads the table, so the grid shows it as stored.
    bool refresh(QString *error = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QSqlDatabase m_cafe;
};

} // namespace kuv
