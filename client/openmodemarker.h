#pragma once

#include <QLatin1String>
#include <QString>

namespace kuvclient {

// Open mode (the station left unlocked, for the café's own machines) is asked for by a file
// `server.exe` in the program folder. The station's user may be able to write that folder,
// so only a marker owned by root counts: a customer cannot make one.
namespace OpenModeMarker {

inline constexpr QLatin1String FILE_NAME{"server.exe"};

enum class State {
    Absent,
    Marked,
    Ignored, // present, but not root's: planted by someone without the right to ask
};

State stateIn(const QString &programFolder);

inline bool markedIn(const QString &programFolder)
{
    return stateIn(programFolder) == State::Marked;
}

} // namespace OpenModeMarker

} // namespace kuvclient
