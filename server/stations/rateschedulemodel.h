#pragma once

#include "common/money.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

class ActivityLog;

// The rate schedule (table RATESCHEDULE) as the grid beside the rates shows it: "Days" (the
// digits of the days, 1 Monday to 7 Sunday), "From" and "To" ('HH:MM', To excluded, a To not
// after From running past midnight) and "Rate/Hour". The grid ends with one line for a new
// period: what is typed into it is held until all four cells are given, and only then is the
// line stored (a half-typed line would make a period nobody meant, such as a free whole day).
// Clearing a line's Days removes the line. Every other edit is written at once; a cell not in
// its form is refused, with a message. Edits change the grid's lines in place, so the cell a
// Tab moves to is still the one the operator sees.
class RateScheduleModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Days = 0, From, To, Rate, COLUMN_COUNT };

    struct Line {
        qint64 id = 0;
        QString days;
        QString from;
        QString to;
        Money rate;
    };

    explicit RateScheduleModel(const QSqlDatabase &cafe, QObject *parent = nullptr);

    bool refresh(QString *error = nullptr);
    const QList<Line> &lines() const { return m_lines; }

    // Each line written through the grid is logged here.
    void setLog(ActivityLog *log) { m_log = log; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // A typed cell was not in its form; `message` tells the operator what it expects.
    void refused(const QString &message);

private:
    bool write(int row, int column, const QVariant &stored, QString *error);
    bool remove(int row, QString *error);
    // Keeps a cell of the new line; stores the line once it is whole.
    bool draft(int column, const QVariant &stored, QString *error);
    static void setCell(Line &line, int column, const QVariant &stored);
    static QVariant cell(const Line &line, int column, int role);

    QSqlDatabase m_cafe;
    ActivityLog *m_log = nullptr;
    QList<Line> m_lines;
    // The new line's typed cells, by column.
    QList<std::optional<QVariant>> m_draft = QList<std::optional<QVariant>>(COLUMN_COUNT);
};

} // namespace kuv
