#include "client/carriedoutnumbers.h"

namespace kuvclient {

void CarriedOutNumbers::add(qint64 number)
{
    if (contains(number))
        return;
    if (m_numbers.size() >= CAPACITY)
        m_numbers.removeFirst();
    m_numbers.append(number);
}

} // namespace kuvclient
