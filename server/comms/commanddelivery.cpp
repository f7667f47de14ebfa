#include "server/comms/commanddelivery.h"

#include "common/clock.h"
#include "common/protocolcommand.h"
#include "common/protocolnumberedcommand.h"

#include <QLoggingCategory>

#include <algorithm>
#include <utility>

namespace kuv {

Q_LOGGING_CATEGORY(lcDelivery, "kuv.delivery")

namespace {

constexpr ProtocolCommand::Id LIFECYCLE_COMMANDS[] = {
    ProtocolCommand::Id::Start,           ProtocolCommand::Id::Lock,
    ProtocolCommand::Id::Resume,          ProtocolCommand::Id::LoginEnable,
    ProtocolCommand::Id::FreezeAllWindow, ProtocolCommand::Id::UnfreezeAllWindow,
    ProtocolCommand::Id::Shutdown,        ProtocolCommand::Id::Restart,
};

} // namespace

CommandDelivery::CommandDelivery(const Clock &clock, Transmit transmit, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_transmit(std::move(transmit))
    // Numbers rise across the server's restarts: they start at its clock.
    , m_nextNumber(clock.now().toMSecsSinceEpoch())
{
    m_wake.setSingleShot(true);
    connect(&m_wake, &QTimer::timeout, this, &CommandDelivery::resendDue);
}

QString CommandDelivery::keyOf(const QString &ip)
{
    return ip.trimmed();
}

qint64 CommandDelivery::nowMs() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

void CommandDelivery::noteAcknowledging(const QString &ip)
{
    m_acknowledging.insert(keyOf(ip));
}

bool CommandDelivery::acknowledges(const QString &ip) const
{
    return m_acknowledging.contains(keyOf(ip));
}

bool CommandDelivery::isLifecycle(const QByteArray &command)
{
    const std::optional<ProtocolCommand> parsed = ProtocolCommand::parse(command);
    return parsed && std::ranges::find(LIFECYCLE_COMMANDS, parsed->id) != std::end(LIFECYCLE_COMMANDS);
}

bool CommandDelivery::transmit(const Pending &pending)
{
    return m_transmit(pending.ip, NumberedCommand{pending.number, pending.command}.build());
}

bool CommandDelivery::send(const QString &ip, const QByteArray &command, qint64 *number)
{
    Pending pending{keyOf(ip), m_nextNumber++, command, isLifecycle(command), 0,
                    nowMs() + RESEND_WAITS_MS.front()};
    if (number)
        *number = pending.number;
    QList<qint64> superseded;
    if (pending.lifecycle) {
        m_pending.removeIf([&](const Pending &older) {
            const bool drop = older.lifecycle && older.ip == pending.ip;
            if (drop)
                superseded.append(older.number);
            return drop;
        });
    }
    m_pending.append(pending);
    const bool sent = transmit(pending);
    scheduleWake();
    for (qint64 older : superseded)
        Q_EMIT settled(pending.ip, older, false);
    return sent;
}

bool CommandDelivery::acknowledge(const QString &ip, qint64 number)
{
    const QString key = keyOf(ip);
    const qsizetype removed = m_pending.removeIf([&](const Pending &pending) {
        return pending.ip == key && pending.number == number;
    });
    scheduleWake();
    if (removed > 0)
        Q_EMIT settled(key, number, true);
    return removed > 0;
}

void CommandDelivery::cancel(qint64 number)
{
    m_pending.removeIf([&](const Pending &pending) { return pending.number == number; });
    scheduleWake();
}

bool CommandDelivery::hasPending(const QString &ip) const
{
    const QString key = keyOf(ip);
    return std::ranges::any_of(m_pending, [&](const Pending &pending) { return pending.ip == key; });
}

void CommandDelivery::resendDue()
{
    const qint64 now = nowMs();
    QStringList givenUp;
    QList<std::pair<QString, qint64>> settledNow;
    for (qsizetype i = 0; i < m_pending.size();) {
        Pending &pending = m_pending[i];
        if (pending.dueMs > now) {
            ++i;
            continue;
        }
        if (pending.resends == int(RESEND_WAITS_MS.size())) {
            qCInfo(lcDelivery) << "no answer from" << pending.ip << "to" << pending.command;
            if (!givenUp.contains(pending.ip))
                givenUp.append(pending.ip);
            settledNow.append({pending.ip, pending.number});
            m_pending.removeAt(i);
            continue;
        }
        ++pending.resends;
        pending.dueMs += pending.resends < int(RESEND_WAITS_MS.size())
                             ? RESEND_WAITS_MS.at(pending.resends)
                             : LAST_ANSWER_WAIT_MS;
        transmit(pending);
        ++i;
    }
    scheduleWake();
    for (const auto &[ip, number] : settledNow)
        Q_EMIT settled(ip, number, false);
    for (const QString &ip : givenUp)
        Q_EMIT unreachable(ip);
}

void CommandDelivery::scheduleWake()
{
    if (m_pending.isEmpty()) {
        m_wake.stop();
        return;
    }
    const auto next = std::ranges::min_element(m_pending, {}, &Pending::dueMs);
    m_wake.start(int(std::clamp<qint64>(next->dueMs - nowMs(), 0, RESEND_WAITS_MS.back())));
}

} // namespace kuv
