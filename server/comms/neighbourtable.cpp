#include "server/comms/neighbourtable.h"

#include <QFile>
#include <QStringList>

namespace kuv {

namespace {

// The kernel's flag of an entry whose address is known; an incomplete one has 0x0.
constexpr uint COMPLETE_FLAG = 0x2;
constexpr qint64 MOST_TABLE_BYTES = 1 << 20;

} // namespace

std::optional<HardwareAddress> NeighbourTable::addressOf(const QString &ip) const
{
    QFile table(m_path);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // "IP address  HW type  Flags  HW address  Mask  Device", a heading line first.
    const QList<QByteArray> lines = table.read(MOST_TABLE_BYTES).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = QString::fromLatin1(lines[i]).simplified().split(u' ');
        if (fields.size() < 4 || fields[0] != ip)
            continue;
        bool ok = false;
        if ((fields[2].toUInt(&ok, 16) & COMPLETE_FLAG) == 0 || !ok)
            continue;
        return HardwareAddress::parse(fields[3]);
    }
    return std::nullopt;
}

} // namespace kuv
