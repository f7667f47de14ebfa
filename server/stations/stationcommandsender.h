#pragma once

#include <QByteArray>
#include <QString>

namespace kuv {

// How the station operations reach the stations and the console's station buttons. The
// program carries it over the client channel (server/comms/channelstationsender.h); tests
// record it.
class StationCommandSender
{
public:
    virtual ~StationCommandSender() = default;

    // Sends one command datagram to the station at `ip` at once, without waiting; `ip`
    // becomes the current station address. Errors are ignored: no station answers a
    // command. False when the datagram did not leave.
    virtual bool SendCommand(const QString &ip, const QByteArray &datagram) = 0;

    // Enables or disables "&New Client" and "&Quick Start", so that no second start or stop
    // begins while one is waiting.
    virtual void setStationButtonsEnabled(bool enabled) = 0;

    // Whether the station program at `ip` reports its state, and so takes up a member's usage
    // with RESUME (and shows the member's logout). A station that never reported knows only
    // START.
    virtual bool takesResume(const QString &ip) const
    {
        Q_UNUSED(ip);
        return false;
    }
};

} // namespace kuv
