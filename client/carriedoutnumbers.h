#pragma once

#include <QList>
#include <QtGlobal>

namespace kuvclient {

// The numbers of the last numbered commands the station carried out. The server sends a
// command again until it hears the acknowledgement (for about 30 s); a repeat whose number
// is still here is acknowledged again but not carried out twice. A few dozen cover every
// command the server can have waiting for one station in that time.
class CarriedOutNumbers
{
public:
    static constexpr qsizetype CAPACITY = 64;

    bool contains(qint64 number) const { return m_numbers.contains(number); }
    // Remembers `number`, forgetting the oldest beyond CAPACITY.
    void add(qint64 number);

private:
    QList<qint64> m_numbers; // oldest first
};

} // namespace kuvclient
