#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class Clock;

namespace kuv {

// The server's one log: what every operation reports to the administrator. It is kept in
// memory only; the list holds at most LIMIT entries and is emptied before the next one.
class ActivityLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int LIMIT = 101;

    struct Entry {
        QString time;
        QString message;
        QDateTime at;
    };

    explicit ActivityLog(const Clock &clock, QObject *parent = nullptr);

    void LogWindow(const QString &text);

    // Newest first.
    const QList<Entry> &entries() const { return m_entries; }
    int counter() const { return m_counter; }

Q_SIGNALS:
    void cleared();
    void entryAdded(const ActivityLog::Entry &entry);

private:
    const Clock &m_clock;
    QList<Entry> m_entries;
    int m_counter = 0;
};

} // namespace kuv
