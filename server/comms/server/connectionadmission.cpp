#include "server/comms/server/connectionadmission.h"

#include <QHash>

#include <optional>

namespace kuv {

namespace {

bool samePeer(const QHostAddress &a, const QHostAddress &b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

int heldBy(const std::vector<HeldConnection> &held, const QHostAddress &peer)
{
    int count = 0;
    for (const HeldConnection &connection : held)
        count += samePeer(connection.peer, peer) ? 1 : 0;
    return count;
}

// The oldest connection without a request under way, of `peer` only when given.
std::optional<HeldConnection> oldestWaiting(const std::vector<HeldConnection> &held,
                                            const std::optional<QHostAddress> &peer)
{
    std::optional<HeldConnection> oldest;
    for (const HeldConnection &connection : held) {
        if (connection.answering || (peer && !samePeer(connection.peer, *peer)))
            continue;
        if (!oldest || connection.serial < oldest->serial)
            oldest = connection;
    }
    return oldest;
}

// The oldest waiting connection of the address that holds the most connections.
std::optional<HeldConnection> waitingOfTheGreediest(const std::vector<HeldConnection> &held)
{
    QHash<QHostAddress, int> counts;
    for (const HeldConnection &connection : held)
        ++counts[connection.peer];
    std::optional<HeldConnection> chosen;
    int chosenCount = 0;
    for (const HeldConnection &connection : held) {
        if (connection.answering)
            continue;
        const int count = counts.value(connection.peer);
        if (!chosen || count > chosenCount || (count == chosenCount && connection.serial < chosen->serial)) {
            chosen = connection;
            chosenCount = count;
        }
    }
    return chosen;
}

Admission inPlaceOf(const std::optional<HeldConnection> &connection)
{
    if (!connection)
        return {Admission::Verdict::Refuse, 0};
    return {Admission::Verdict::AdmitInPlaceOf, connection->index};
}

} // namespace

Admission admitConnection(const std::vector<HeldConnection> &held, const QHostAddress &peer,
                          ConnectionCaps caps)
{
    if (heldBy(held, peer) >= caps.perAddress)
        return inPlaceOf(oldestWaiting(held, peer));
    if (int(held.size()) >= caps.overall)
        return inPlaceOf(waitingOfTheGreediest(held));
    return {Admission::Verdict::Admit, 0};
}

} // namespace kuv
