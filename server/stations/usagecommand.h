#pragma once

#include "server/stations/pcrow.h"

#include <QByteArray>
#include <QtGlobal>

namespace kuv {

// The commands that open a station for a usage and shut it again.
QByteArray startCommand(qint64 minutes);
QByteArray lockCommand();

// "RESUME<minutes>,WHO<member>": the usage taken up, a member's or ticket's with its name (so
// the station shows its logout), an anonymous one with WHO alone.
QByteArray resumeCommand(const PcRow &usage, qint64 minutes);

// What gives a station the usage with `minutes` left: RESUME with the member for a member's
// or ticket's usage on a station that takes it (one that reports its state), else START.
QByteArray usageCommand(const PcRow &usage, qint64 minutes, bool stationTakesResume);

} // namespace kuv
