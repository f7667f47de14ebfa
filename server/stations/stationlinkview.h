#pragma once

#include "server/stations/pcrow.h"
#include "server/stations/stationlinks.h"

#include <QString>

namespace kuv {

// How the console marks a station whose link is not as it should be.
enum class LinkMark {
    None,        // online and showing what its row records, or never heard
    Offline,     // silent, or its commands went unanswered
    Refusing,    // heard, but one side refuses the other's messages
    Disagreeing, // online, but it shows something else than its row records
};

// A station's link as the station grid shows it: its mark, the text of the "Link" column
// ("online", "refusing: clock (+40 s)", "online, shows locked while in use") and a tooltip
// with what was last heard.
struct StationLinkView {
    LinkMark mark = LinkMark::None;
    QString text;
    QString toolTip;
};

StationLinkView stationLinkView(const PcRow &row, const StationLink &link);

} // namespace kuv
