#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace kuv {

class StationCommandSender;

// How a transfer ended, as its caller is told right after the database work.
enum class TransferOutcome {
    Transferred,    // the usage runs on the target; the source is idle ("OPEN") and locked
    SourceIdle,     // the source has no usage to move: nothing changed
    TargetNotFound, // no station has the target's name: nothing changed
    TargetNotFree,  // the target is in use (or is the source): nothing changed, the status
                    // bar says so
    Queued,         // one of the two stations is busy in another job: the transfer follows it
    Failed,         // the rows could not be read or written: nothing changed
};

// The stations' part of a transfer whose rows have moved: "LOCK" goes to the source at
// once, "START" with the remaining minutes to the target `delayMs` later (the source's
// customer has a moment to leave before the next one sits down), then `finished`. No wait
// holds the event loop meanwhile; the station service keeps both stations' other
// operations waiting until `finished`.
class StationTransfer : public QObject
{
    Q_OBJECT
public:
    static constexpr int START_DELAY_MS = 1000;

    StationTransfer(StationCommandSender &sender, const QString &sourceIp, const QString &targetIp,
                    QByteArray startCommand, int delayMs, QObject *parent = nullptr);

    // Sends the source its LOCK and sets the timer for the target's START.
    void start();

Q_SIGNALS:
    void finished();

private:
    void send(const QString &ip, const QByteArray &datagram);
    void startTarget();

    StationCommandSender &m_sender;
    QString m_sourceIp;
    QString m_targetIp;
    QByteArray m_startCommand;
    QTimer m_timer;
};

} // namespace kuv
