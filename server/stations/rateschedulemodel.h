#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

class ActivityLog;

// The rate schedule (table RATESCHEDULE) as the grid beside the rates shows it: "Days" (the
// digits of the days, 1 Monday to 7 Sunday), "From" and "To" ('HH:MM', To excluded, a To not
// after From running past midnight) and "Rate/Hour". The grid ends with one empty line;
// typing into it adds a line (every day, 00:00 to 00:00, rate 0, until changed). Clearing a
// line's Days removes the line. Every edit is written at once and the schedule re-read; a
// cell not in its form is refused, with a message.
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
        double rate = 0;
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
    bool add(int column, const QVariant &stored, QString *error);

    QSqlDatabase m_cafe;
    ActivityLog *m_log = nullptr;
    QList<Line> m_lines;
};

} // namespace kuv
