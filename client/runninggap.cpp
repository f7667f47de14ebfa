#include "runninggap.h"

namespace kuvclient {

RunningGap::RunningGap()
{
    m_sinceLastTick.start();
}

std::optional<qint64> RunningGap::tick()
{
    const qint64 gap = m_sinceLastTick.restart();
    if (gap > NOTICED_AFTER_MS)
        return gap;
    return std::nullopt;
}

} // namespace kuvclient
