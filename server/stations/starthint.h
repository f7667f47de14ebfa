#pragma once

#include "server/stations/consoleinputs.h"
#include "server/stations/pcrow.h"

#include <QString>

#include <optional>

namespace kuv {

// The status bar's hint when Start meets an idle station whose I. Min is 0 while the minutes
// box holds additional minutes: the box adds minutes to a running station only, and a new
// usage takes its minutes from the I. Min cell, so that start gives a usage of 0 minutes.
// (Free minutes in the box are a new usage's minutes.) Nothing when no hint is due.
std::optional<QString> startMinutesHint(const PcRow &station, const ConsoleInputs &inputs);

} // namespace kuv
