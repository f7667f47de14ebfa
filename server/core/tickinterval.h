#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

// The tick interval as kept in TIMERINTERVAL and shown on the console's slider in whole
// seconds.
namespace TickInterval {

inline constexpr int DEFAULT_MS = 20000;
inline constexpr int SLIDER_MIN_SECONDS = 1;
inline constexpr int SLIDER_MAX_SECONDS = 60;

// Start-up: the interval stored in TIMERINTERVAL, adding the row with "20000" to a database
// that has none. Nothing when INITVAR cannot be read or written (`error` tells why).
std::optional<int> bootstrap(const QSqlDatabase &db, QString *error);

// The slider position for an interval: whole seconds within the slider's range.
int sliderSeconds(int intervalMs);

// The slider was moved: stores seconds × 1000 in TIMERINTERVAL unless the stored value
// already equals it. Returns the new interval in milliseconds.
int applySliderSeconds(const QSqlDatabase &db, int seconds, QString *error = nullptr);

// "Timer Update Every " + seconds + " Second(s) "
QString sliderCaption(int seconds);

} // namespace TickInterval

} // namespace kuv
