#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>

class Clock;

namespace kuv {

// Numbered delivery of the commands to station programs that acknowledge: each command
// goes with a number in front (NumberedCommand) and is sent again until the station answers
// "ACK<number>": 1, 2, 4, 8 and 15 seconds after the send before (about 30 s in all). A
// station that stays silent past the last resend is given up as unreachable. A station that
// has never reported or acknowledged is not handled here: it gets its commands plain, once.
//
// A newer lifecycle command (START, LOCK, RESUME, LOGINENABLE, FREEZE/UNFREEZEALLWINDOW,
// SHUTDOWN, RESTART) to a station drops the older one still waiting there, so a LOCK that
// was lost is never carried out after the START that followed it.
//
// Times come from the clock; the timer only wakes the delivery when a resend may be due, so
// tests move a manual clock and call resendDue().
class CommandDelivery : public QObject
{
    Q_OBJECT
public:
    // The waits before each resend, each after the send before it.
    static constexpr std::array<qint64, 5> RESEND_WAITS_MS{1000, 2000, 4000, 8000, 15000};
    // How long the last resend is given for its answer before the station is given up.
    static constexpr qint64 LAST_ANSWER_WAIT_MS = 1000;

    // Puts the (numbered) text on the wire to the station program: signing and sending.
    using Transmit = std::function<bool(const QString &ip, const QByteArray &text)>;

    CommandDelivery(const Clock &clock, Transmit transmit, QObject *parent = nullptr);

    // The station at `ip` reported or acknowledged: from now on its commands are numbered.
    void noteAcknowledging(const QString &ip);
    bool acknowledges(const QString &ip) const;

    // Sends `command` numbered to an acknowledging station and keeps it until its answer;
    // its number goes to *number. False when the first send did not leave (it is still sent
    // again).
    bool send(const QString &ip, const QByteArray &command, qint64 *number = nullptr);
    // The station answered `number`: that command is delivered. False when none waited.
    bool acknowledge(const QString &ip, qint64 number);
    // Whether a command to the station still waits for its answer.
    bool hasPending(const QString &ip) const;
    // The command numbered `number` is sent no more (Abort Connecting); nothing is settled.
    void cancel(qint64 number);

    // Sends again every command whose wait is over and gives up those past their last resend.
    void resendDue();

Q_SIGNALS:
    // A command to the station went unanswered through its last resend.
    void unreachable(const QString &ip);
    // The command numbered `number` waits no more: answered, or not (given up after its last
    // resend, or dropped for a newer lifecycle command to the same station).
    void settled(const QString &ip, qint64 number, bool answered);

private:
    struct Pending {
        QString ip;
        qint64 number = 0;
        QByteArray command;
        bool lifecycle = false;
        int resends = 0;
        qint64 dueMs = 0;
    };

    static QString keyOf(const QString &ip);
    static bool isLifecycle(const QByteArray &command);
    bool transmit(const Pending &pending);
    qint64 nowMs() const;
    void scheduleWake();

    const Clock &m_clock;
    Transmit m_transmit;
    QSet<QString> m_acknowledging;
    QList<Pending> m_pending;
    qint64 m_nextNumber = 0;
    QTimer m_wake;
};

} // namespace kuv
