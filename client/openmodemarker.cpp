#include "client/openmodemarker.h"

#include <QDir>
#include <QFileInfo>

namespace kuvclient {

namespace OpenModeMarker {

State stateIn(const QString &programFolder)
{
    constexpr uint ROOT_USER_ID = 0;
    const QFileInfo marker(QDir(programFolder).filePath(FILE_NAME));
    if (!marker.exists())
        return State::Absent;
    return marker.ownerId() == ROOT_USER_ID ? State::Marked : State::Ignored;
}

} // namespace OpenModeMarker

} // namespace kuvclient
