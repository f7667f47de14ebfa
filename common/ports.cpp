/*
 * Works out port numbers from a fixed table plus one offset, which is read from the environment
 * again at each call.
 */
#include "common/ports.h"

#include "common/protocollog.h"

namespace {

constexpr int HIGHEST_PORT = 65535;
// The largest value basePort returns. It limits the offset to 65535 - 5167 = 60368, so a higher
// base port must raise it.
constexpr quint16 HIGHEST_BASE_PORT = 5167;

} // namespace

quint16 basePort(PortId id)
{
    switch (id) {
    case PortId::Web:
        return 5161;
    case PortId::ServerCommand:
        return 5162;
    case PortId::ClientCommand:
        return 5163;
    case PortId::Request:
        return 5164;
    case PortId::File:
        return 5165;
    case PortId::Updater:
        return HIGHEST_BASE_PORT;
    }
    Q_UNREACHABLE();
    return 0;
}

int portOffset()
{
    const QByteArray text = qgetenv("KUV_PORT_OFFSET");
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int offset = text.toInt(&ok);
    if (!ok || offset < 0 || offset > HIGHEST_PORT - HIGHEST_BASE_PORT) {
        qCWarning(lcProtocol) << "KUV_PORT_OFFSET" << text << "is not usable; the fixed ports apply";
        return 0;
    }
    return offset;
}

quint16 port(PortId id)
{
    // The cast loses nothing, because portOffset keeps the sum at or below 65535.
    return static_cast<quint16>(basePort(id) + portOffset());
}
