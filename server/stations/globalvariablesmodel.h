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
// "Variable" (ID) and "Value" (VAL), and a last, empty line for a new variable. The operator
// edits values; a value is stored as typed, and only while the row still holds what the grid
// read, so an interval the tick slider wrote meanwhile is not overwritten with an old one. A
// name typed into the new line adds that variable, without a value yet; a variable's name
// is never changed.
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

Q_SIGNALS:
    // A typed name was not taken; the text tells the operator why.
    void refused(const QString &message);

private:
    bool isNewLine(int row) const { return row == m_rows.size(); }
    bool addVariable(const QString &typed);

    QSqlDatabase m_cafe;
};

} // namespace kuv
