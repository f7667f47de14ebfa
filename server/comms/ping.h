#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QSocketNotifier;

namespace kuv {

// Whether a station's computer answers at all, whatever its program is doing: one ICMP echo
// request with the data "Echo This" and a short time-out.
//
// The echo goes through a Linux ping socket (SOCK_DGRAM, IPPROTO_ICMP), which needs the
// process's group in net.ipv4.ping_group_range; where that is not granted, a raw ICMP socket
// is used instead, which needs CAP_NET_RAW. When neither can be opened, no echo leaves and
// the station counts as not answering.
//
// NOTE: names are never looked up. A station's IP must be a numeric IPv4 address
// ("192.168.1.21"); a name, "N/A", an empty text or a malformed address (more or fewer than
// four parts, a part above 255, letters, 0.0.0.0) has no address, and no packet is sent for
// it. There is no sockets layer to start or clean up on Linux, so nothing is reported beyond
// the answer itself.
namespace Ping {

// The time-out of the console's "Ping".
inline constexpr int ECHO_TIMEOUT_MS = 200;
// The data of every echo request, nine characters without a terminator.
inline const QByteArray ECHO_DATA = QByteArrayLiteral("Echo This");

// How an echo ended, numbered as ICMP echo services report it.
enum class EchoStatus : qint32 {
    Success = 0,
    TimedOut = 11010,       // no reply within the time-out
    BadDestination = 11018, // no address to send to: nothing was sent
    GeneralFailure = 11050, // no ICMP socket could be opened, or the send failed
};

// What came back for one echo request.
struct EchoReply {
    quint32 address = 0; // the replying address, as AddressValue gives it
    EchoStatus status = EchoStatus::GeneralFailure;
    quint32 roundTripMs = 0;
    QByteArray data; // the reply's data, "Echo This" from a well-behaved host
};

// True when `host` (trimmed; a numeric address) answered one echo request within `timeoutMs`.
bool PingHost(const QString &host, int timeoutMs);

// Sends one echo request to `address` and waits up to `timeoutMs` for its reply, which it
// puts into `reply` (cleared first). Returns the round-trip time in milliseconds on success,
// else the status with its sign turned (0 or negative).
qint64 SendEcho(const QString &address, EchoReply &reply, int timeoutMs);

// The address as a 32-bit number whose lowest byte is the first part of the dotted text (the
// order in which the address travels on the network): "10.0.0.5" gives 0x0500000A. A text
// that is no numeric IPv4 address gives 0.
quint32 AddressValue(const QString &dotted);

// The IPv4 addresses of `host` as dotted texts: the address itself when `host` (trimmed) is a
// numeric address, else nothing, because names are never looked up.
QStringList HostAddresses(const QString &host);

// One echo request as a job, for callers on the event loop: the request leaves at once, the
// reply is read when the socket has it, and `finished` comes in a later turn of the event
// loop, with whether the host answered within the time-out. A text without an address sends
// nothing and finishes unanswered.
class Echo : public QObject
{
    Q_OBJECT
public:
    Echo(const QString &host, int timeoutMs, QObject *parent = nullptr);
    ~Echo() override;

Q_SIGNALS:
    void finished(bool answered);

private:
    struct Pending;

    bool send(quint32 address);
    void readReplies();
    void finish(bool answered);

    std::unique_ptr<Pending> m_pending;
    // Goes before the socket it watches is closed.
    std::unique_ptr<QSocketNotifier> m_readable;
    QTimer m_timeout;
    bool m_finished = false;
};

} // namespace Ping

} // namespace kuv
