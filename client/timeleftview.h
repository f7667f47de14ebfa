#pragma once

#include "client/timeleft.h"

#include <QString>

namespace kuvclient {

// The corner window of a station in use, as the time-left logic sees it: the time, the
// member's name, the warning colour, a short notice and the "Call staff" button. Tests give
// a recording view.
class TimeLeftView
{
public:
    virtual ~TimeLeftView() = default;

    // Shows the window (on top, without taking the focus) with this reading; `member` is ""
    // for an anonymous usage.
    virtual void showTime(const TimeLeft &reading, const QString &member) = 0;
    virtual void hideTime() = 0;
    // A notice in the window for a few seconds.
    virtual void showNotice(const QString &text) = 0;
    virtual void setCallEnabled(bool enabled) = 0;
    // The tray icon's tip.
    virtual void setTrayTip(const QString &text) = 0;
};

} // namespace kuvclient
