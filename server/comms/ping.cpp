#include "server/comms/ping.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QtEndian>

#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

namespace kuv {

Q_LOGGING_CATEGORY(lcPing, "kuv.ping")

namespace {

constexpr int ADDRESS_PARTS = 4;
constexpr int PART_MAX_DIGITS = 3;
constexpr uint PART_MAX = 255;
constexpr int ECHO_HEADER_SIZE = 8;
constexpr int IP_HEADER_MIN_SIZE = 20;
constexpr int RECEIVE_BUFFER_SIZE = 1500;

// Which kind of ICMP socket carries the echo: the kernel keeps the echo's identifier of a
// ping socket and hands it only its own replies; a raw socket sees every ICMP packet,
// IP header included.
enum class SocketKind { Ping, Raw };

// The numeric value of a dotted IPv4 address; nothing for any other text.
std::optional<quint32> parseAddress(const QString &dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    if (parts.size() != ADDRESS_PARTS)
        return std::nullopt;
    quint32 value = 0;
    for (int i = 0; i < ADDRESS_PARTS; ++i) {
        const QString &part = parts.at(i);
        // An empty part comes from text such as "10..0.5". The limit of three digits also keeps
        // toUInt far from overflowing.
        if (part.isEmpty() || part.size() > PART_MAX_DIGITS)
            return std::nullopt;
        // Only ASCII digits pass, so signs and inner spaces are refused. Leading zeros are allowed
        // and read as decimal: "010" is 10.
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        const uint number = part.toUInt();
        if (number > PART_MAX)
            return std::nullopt;
        value |= quint32(number) << (8 * i);
    }
    return value;
}

// The ones' complement sum of the ICMP message, as its checksum field wants it.
quint16 internetChecksum(const QByteArray &message)
{
    const auto *bytes = reinterpret_cast<const uchar *>(message.constData());
    quint32 sum = 0;
    const qsizetype size = message.size();
    for (qsizetype i = 0; i + 1 < size; i += 2)
        sum += quint32(bytes[i]) << 8 | bytes[i + 1];
    // An odd last byte counts as the high half of a word padded with zero. The echo request needs
    // this: 8 header bytes and 9 data bytes make 17.
    if (size % 2 == 1)
        sum += quint32(bytes[size - 1]) << 8;
    // Carries above 16 bits are added back in until none is left: 0x1FFFE becomes 0xFFFE + 1 =
    // 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

QByteArray echoRequest(quint16 identifier, quint16 sequence)
{
    QByteArray message(ECHO_HEADER_SIZE, '\0');
    message[0] = char(ICMP_ECHO);
    qToBigEndian(identifier, message.data() + 4);
    qToBigEndian(sequence, message.data() + 6);
    message.append(Ping::ECHO_DATA);
    // The checksum comes last because it covers the header and the data, and its own field must
    // still be zero while it is summed.
    qToBigEndian(internetChecksum(message), message.data() + 2);
    return message;
}

// One received ICMP message.
struct IcmpMessage {
    quint32 from = 0;
    int type = -1;
    quint16 identifier = 0;
    quint16 sequence = 0;
    QByteArray data;
};

std::optional<IcmpMessage> parseMessage(const char *packet, qsizetype size, SocketKind kind,
                                        quint32 from)
{
    qsizetype offset = 0;
    if (kind == SocketKind::Raw) {
        if (size < IP_HEADER_MIN_SIZE)
            return std::nullopt;
        // The low four bits of the first byte give the IP header's length in 32-bit words: 0x45
        // means 5 * 4 = 20 bytes. With options the header is longer, so the ICMP part starts
        // later.
        offset = (uchar(packet[0]) & 0x0f) * 4;
    }
    // Checked after the offset is known, so the header reads below stay inside the packet and the
    // data length cannot be negative.
    if (size - offset < ECHO_HEADER_SIZE)
        return std::nullopt;
    const char *icmp = packet + offset;
    IcmpMessage message;
    message.from = from;
    message.type = uchar(icmp[0]);
    message.identifier = qFromBigEndian<quint16>(icmp + 4);
    message.sequence = qFromBigEndian<quint16>(icmp + 6);
    message.data = QByteArray(icmp + ECHO_HEADER_SIZE, size - offset - ECHO_HEADER_SIZE);
    return message;
}

// An ICMP socket for one echo, closed when it goes.
class IcmpSocket
{
public:
    IcmpSocket()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd >= 0)
            return;
        // Kept because the second socket call may overwrite errno, and the warning reports both
        // causes.
        const int pingError = errno;
        m_kind = SocketKind::Raw;
        m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (m_fd < 0) {
            qCWarning(lcPing) << "no ICMP socket: ping socket:" << std::strerror(pingError)
                              << "- raw socket:" << std::strerror(errno);
        }
    }
    ~IcmpSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    IcmpSocket(const IcmpSocket &) = delete;
    IcmpSocket &operator=(const IcmpSocket &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    SocketKind kind() const { return m_kind; }

    bool send(const QByteArray &message, quint32 address) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // Stored lowest byte first, the number puts the first dotted part first in memory, which
        // is network order on any processor.
        qToLittleEndian(address, &to.sin_addr.s_addr);
        const ssize_t sent = ::sendto(m_fd, message.constData(), size_t(message.size()), 0,
                                      reinterpret_cast<const sockaddr *>(&to), sizeof to);
        if (sent != message.size()) {
            qCWarning(lcPing) << "echo request not sent:" << std::strerror(errno);
            return false;
        }
        return true;
    }

    // The next ICMP message within `waitMs`; nothing when none came (or it was no ICMP
    // message).
    std::optional<IcmpMessage> receive(int waitMs) const
    {
        pollfd readable{m_fd, POLLIN, 0};
        // A negative time-out would make poll wait forever, so it is raised to 0, which only looks
        // at what has already arrived.
        const int ready = ::poll(&readable, 1, qMax(0, waitMs));
        if (ready <= 0)
            return std::nullopt;
        char packet[RECEIVE_BUFFER_SIZE];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(m_fd, packet, sizeof packet, 0,
                                        reinterpret_cast<sockaddr *>(&from), &fromSize);
        if (size < 0)
            return std::nullopt;
        return parseMessage(packet, size, m_kind,
                            qFromLittleEndian<quint32>(&from.sin_addr.s_addr));
    }

private:
    int m_fd = -1;
    SocketKind m_kind = SocketKind::Ping;
};

quint16 nextSequence()
{
    // Shared by all echoes of the process, so that a late reply to an earlier request does not
    // match the current one. The first value is 1, and after 65535 it wraps to 0.
    static std::atomic<quint16> sequence{0};
    return ++sequence;
}

// The reply to the request (`identifier`, `sequence`) sent to `address`; a ping socket's
// identifier is the kernel's, so only a raw socket checks it.
bool isReplyTo(const IcmpMessage &message, SocketKind kind, quint32 address, quint16 identifier,
               quint16 sequence)
{
    return message.type == ICMP_ECHOREPLY && message.from == address
           && message.sequence == sequence
           && (kind == SocketKind::Ping || message.identifier == identifier);
}

void echo(quint32 address, Ping::EchoReply &reply, int timeoutMs)
{
    IcmpSocket socket;
    if (!socket.isOpen())
        return;
    // Only the low 16 bits of the process id fit the field: 70000 gives 4464.
    const quint16 identifier = quint16(::getpid());
    const quint16 sequence = nextSequence();
    QElapsedTimer elapsed;
    elapsed.start();
    if (!socket.send(echoRequest(identifier, sequence), address))
        return;
    // Set only once the request has left; the returns above keep the general failure that SendEcho
    // put there.
    reply.status = Ping::EchoStatus::TimedOut;
    // Other hosts' replies and, on a raw socket, the request itself may come in meanwhile.
    for (qint64 left = timeoutMs; left >= 0; left = timeoutMs - elapsed.elapsed()) {
        // The wait is what remains of the whole time-out, so unrelated packets cannot prolong it:
        // with 200 ms, a stray packet at 150 ms leaves 50 ms.
        const std::optional<IcmpMessage> message = socket.receive(int(left));
        if (!message || !isReplyTo(*message, socket.kind(), address, identifier, sequence))
            continue;
        reply.address = message->from;
        reply.status = Ping::EchoStatus::Success;
        reply.roundTripMs = quint32(elapsed.elapsed());
        reply.data = message->data;
        return;
    }
}

QString dottedText(quint32 value)
{
    // Shifts bind tighter than the mask, so each argument is one byte, lowest first. The text
    // comes out without leading zeros.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value & 0xff)
        .arg(value >> 8 & 0xff)
        .arg(value >> 16 & 0xff)
        .arg(value >> 24 & 0xff);
}

} // namespace

namespace Ping {

bool PingHost(const QString &host, int timeoutMs)
{
    // Empty texts, names and malformed addresses have no address: nothing is sent.
    const QStringList addresses = HostAddresses(host);
    if (addresses.isEmpty())
        return false;
    EchoReply reply;
    SendEcho(addresses.first(), reply, timeoutMs);
    return reply.status == EchoStatus::Success;
}

qint64 SendEcho(const QString &address, EchoReply &reply, int timeoutMs)
{
    reply = EchoReply();
    const quint32 value = AddressValue(address.trimmed());
    if (value == 0)
        reply.status = EchoStatus::BadDestination;
    else
        echo(value, reply, timeoutMs);
    if (reply.status == EchoStatus::Success)
        return reply.roundTripMs;
    // A time-out returns -11010. A round trip under one millisecond returns 0, which is still a
    // success.
    return -qint64(reply.status);
}

quint32 AddressValue(const QString &dotted)
{
    return parseAddress(dotted).value_or(0);
}

QStringList HostAddresses(const QString &host)
{
    const std::optional<quint32> value = parseAddress(host.trimmed());
    if (!value || *value == 0)
        return {};
    return {dottedText(*value)};
}

struct Echo::Pending {
    IcmpSocket socket;
    quint32 address = 0;
    quint16 identifier = 0;
    quint16 sequence = 0;
};

Echo::Echo(const QString &host, int timeoutMs, QObject *parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(false); });
    const QStringList addresses = HostAddresses(host);
    if (addresses.isEmpty() || !send(AddressValue(addresses.first()))) {
        QTimer::singleShot(0, this, [this] { finish(false); });
        return;
    }
    m_timeout.start(timeoutMs);
}

Echo::~Echo() = default;

bool Echo::send(quint32 address)
{
    auto pending = std::make_unique<Pending>();
    if (!pending->socket.isOpen())
        return false;
    pending->address = address;
    pending->identifier = quint16(::getpid());
    pending->sequence = nextSequence();
    if (!pending->socket.send(echoRequest(pending->identifier, pending->sequence), address))
        return false;
    m_readable = std::make_unique<QSocketNotifier>(pending->socket.descriptor(), QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &Echo::readReplies);
    m_pending = std::move(pending);
    return true;
}

// Other hosts' replies and, on a raw socket, the request itself may come in first.
void Echo::readReplies()
{
    const IcmpSocket &socket = m_pending->socket;
    while (const std::optional<IcmpMessage> message = socket.receive(0)) {
        if (isReplyTo(*message, socket.kind(), m_pending->address, m_pending->identifier,
                      m_pending->sequence)) {
            finish(true);
            return;
        }
    }
}

void Echo::finish(bool answered)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    if (m_readable)
        m_readable->setEnabled(false);
    Q_EMIT finished(answered);
}

} // namespace Ping

} // namespace kuv
