#pragma once

#include <QLatin1String>

namespace kuvclient {

// Where the station program keeps its settings in its registry store (HKEY_LOCAL_MACHINE).
namespace StationRegistry {

inline constexpr QLatin1String SETTINGS_KEY{"SOFTWARE\\Kuvalon\\Client"};

} // namespace StationRegistry

} // namespace kuvclient
