/*
 * Sends wake packets to stations and notices when they come up. wake() reads the hardware
 * addresses, picks the stations and settles one target, then wakeOne() sends each packet and notes
 * the wait under the station's IP address. stationHeard() is the other end: it first fills in a
 * missing hardware address, then closes the wait and emits stationAnswered if the station came in
 * time. A failure of wake() as a whole comes before the first packet; later trouble shows in the
 * outcome of the single station.
 */
#include "server/comms/stationwaker.h"

#include "common/clock.h"
#include "server/core/activitylog.h"
#include "server/core/globalvariables.h"
#include "server/stations/pctable.h"

#include <QLoggingCategory>
#include <QNetworkInterface>

namespace kuv {

namespace {

Q_LOGGING_CATEGORY(lcWake, "kuv.comms.wake")

using StationAddress = PcHardwareAddress;

bool sameStation(const QString &a, const QString &b)
{
    // Surrounding blanks do not count, so "07 " matches "07"; upper and lower case do.
    return a.trimmed() == b.trimmed();
}

// The stations of `all` named in `pcNos`, in the order named; every one for an empty list.
Result<QList<StationAddress>> chosen(const QList<StationAddress> &all, const QStringList &pcNos)
{
    if (pcNos.isEmpty())
        return all;
    QList<StationAddress> picked;
    for (const QString &pcNo : pcNos) {
        const auto found = std::find_if(all.begin(), all.end(),
                                        [&](const StationAddress &s) { return sameStation(s.pcNo, pcNo); });
        // One unknown name fails the whole choice, so the others named are not woken either. A
        // name given twice is picked twice and gets two packets.
        if (found == all.end())
            return Failure{QStringLiteral("There is no station ") + pcNo.trimmed() + QLatin1Char('.')};
        picked.append(*found);
    }
    return picked;
}

} // namespace

StationWaker::StationWaker(const QSqlDatabase &cafe, const Clock &clock, ActivityLog &log,
                           QHostAddress serverAddress, QObject *parent)
    : QObject(parent)
    , m_cafe(cafe)
    , m_clock(clock)
    , m_log(log)
    , m_serverAddress(std::move(serverAddress))
{
}

QHostAddress StationWaker::subnetBroadcast(const QHostAddress &serverAddress)
{
    // A server listening on all addresses names no card, so the loop below takes the first usable
    // one that is not loopback.
    const bool anyAddress = serverAddress.isNull() || serverAddress == QHostAddress::AnyIPv4
                            || serverAddress == QHostAddress::Any;
    for (const QNetworkInterface &card : QNetworkInterface::allInterfaces()) {
        const auto flags = card.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry &entry : card.addressEntries()) {
            // IPv6 entries have no broadcast address and drop out here.
            if (entry.broadcast().isNull())
                continue;
            if (anyAddress ? !entry.ip().isLoopback() : entry.ip() == serverAddress)
                return entry.broadcast();
        }
    }
    // With no matching card the packet goes to the limited broadcast address, which routers do not
    // pass on.
    return QHostAddress(QHostAddress::Broadcast);
}

StationWaker::Target StationWaker::target() const
{
    Target to{subnetBroadcast(m_serverAddress), DEFAULT_PORT};
    const QString address = GlobalVariables::read(m_cafe, BROADCAST_VARIABLE).value_or(QString()).trimmed();
    // An empty or unreadable setting leaves the computed broadcast address in place.
    if (QHostAddress typed(address); !address.isEmpty() && !typed.isNull())
        to.address = typed;
    bool number = false;
    const uint port = GlobalVariables::read(m_cafe, PORT_VARIABLE).value_or(QString()).trimmed().toUInt(&number);
    // The range is checked before narrowing: 70000 would otherwise wrap to port 4464. Text, 0 and
    // anything above 65535 keep the default port.
    if (number && port > 0 && port <= 65535)
        to.port = quint16(port);
    return to;
}

Result<QList<StationWaker::Outcome>> StationWaker::wake(const QStringList &pcNos)
{
    const Result<QList<StationAddress>> all = PcTable::readHardwareAddresses(m_cafe);
    if (!all)
        return Failure{all.error()};
    const Result<QList<StationAddress>> stations = chosen(*all, pcNos);
    if (!stations)
        return Failure{stations.error()};
    // Settled once for the whole run, so every station's packet goes to the same place even if the
    // settings change meanwhile.
    const Target to = target();
    QList<Outcome> outcomes;
    for (const StationAddress &station : *stations)
        outcomes.append(wakeOne(station.pcNo, station.ip, station.mac, to));
    return outcomes;
}

StationWaker::Outcome StationWaker::wakeOne(const QString &pcNo, const QString &ip, const QString &mac,
                                            const Target &to)
{
    const std::optional<HardwareAddress> address = HardwareAddress::parse(mac);
    if (!address) {
        m_log.LogWindow(QStringLiteral("Wake -> ") + pcNo + QStringLiteral(" has no hardware address"));
        return {pcNo, Outcome::Kind::NoHardwareAddress, QString(), QStringLiteral("no hardware address")};
    }
    const QByteArray packet = address->magicPacket();
    // A short write counts as unsent, like the -1 of an error. A full write says only that the
    // packet left, which is why the station is then awaited.
    if (m_socket.writeDatagram(packet, to.address, to.port) != packet.size()) {
        qCWarning(lcWake) << "magic packet for" << pcNo << "not sent to" << to.address.toString()
                          << m_socket.errorString();
        return {pcNo, Outcome::Kind::NotSent, address->text(), m_socket.errorString()};
    }
    m_log.LogWindow(QStringLiteral("Wake -> ") + pcNo + QLatin1Char(' ') + address->text());
    // A station without an IP address is woken but not awaited, for it could not be matched when
    // heard. Waking it again replaces the entry and restarts the count.
    if (!ip.isEmpty())
        m_awaited.insert(ip, {pcNo, m_clock.now()});
    return {pcNo, Outcome::Kind::Sent, address->text(), QString()};
}

void StationWaker::stationHeard(const QString &ip)
{
    // Runs for any station heard, woken or not, so it must stay ahead of the return below.
    learn(ip);
    const auto awaited = m_awaited.constFind(ip);
    if (awaited == m_awaited.constEnd())
        return;
    // Copied first because erasing invalidates the iterator. The entry goes before the time is
    // judged, so a late station ends its wait too, without a signal, and one wake is answered at
    // most once.
    const Awaited woken = *awaited;
    m_awaited.erase(awaited);
    const qint64 seconds = woken.sentAt.secsTo(m_clock.now());
    if (seconds > ANSWER_WAIT_SECONDS)
        return;
    m_log.LogWindow(QStringLiteral("Wake -> ") + woken.pcNo + QStringLiteral(" answered after %1 s").arg(seconds));
    Q_EMIT stationAnswered(woken.pcNo);
}

void StationWaker::learn(const QString &ip)
{
    // Learnt once per station: the table is read only for a station that has no address.
    const Result<std::optional<QString>> missing = PcTable::pcNoWithoutHardwareAddress(m_cafe, ip);
    // Two questions in one: whether the read failed, and whether no station at this address lacks
    // a hardware address.
    if (!missing || !*missing)
        return;
    const std::optional<HardwareAddress> address = m_neighbours.addressOf(ip);
    // Nothing is stored, so the next time the station is heard the lookup is tried again.
    if (!address)
        return;
    const QString pcNo = **missing;
    if (const Result<void> set = setHardwareAddress(m_cafe, pcNo, address->text()); !set)
        qCWarning(lcWake) << "hardware address of" << pcNo << "not kept:" << set.error();
}

Result<void> StationWaker::setHardwareAddress(const QSqlDatabase &cafe, const QString &pcNo,
                                              const QString &typed)
{
    const std::optional<HardwareAddress> address = HardwareAddress::parse(typed);
    // Blank input is allowed and clears the stored address; other text that does not parse is
    // refused before the table is touched. What is stored is the parsed address's own text, not
    // the typing.
    if (!typed.trimmed().isEmpty() && !address)
        return Failure{QStringLiteral("A hardware address is six pairs of hex digits, like 00:1a:2b:3c:4d:5e.")};
    return PcTable::setHardwareAddress(cafe, pcNo,
                                       address ? std::optional<QString>(address->text()) : std::nullopt);
}

} // namespace kuv
