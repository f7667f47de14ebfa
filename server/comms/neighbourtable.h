#pragma once

#include "server/comms/hardwareaddress.h"

#include <QString>

#include <optional>

namespace kuv {

// The kernel's table of the machines on the server's own network that it has talked to
// (/proc/net/arp): a station that has just reported is in it with its card's address.
// A station behind a router is not (the router's address would stand there), nor one on
// the server's own machine.
class NeighbourTable
{
public:
    static inline const QString KERNEL_TABLE = QStringLiteral("/proc/net/arp");

    explicit NeighbourTable(QString path = KERNEL_TABLE) : m_path(std::move(path)) {}

    // The complete entry of `ip`; nothing when there is none or the table cannot be read.
    std::optional<HardwareAddress> addressOf(const QString &ip) const;

private:
    QString m_path;
};

} // namespace kuv
