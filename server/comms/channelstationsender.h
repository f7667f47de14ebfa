#pragma once

#include "server/stations/stationcommandsender.h"

namespace kuv {

class ClientChannel;

// Carries the station operations' commands over the client channel: each datagram goes out
// at once on the command socket, and the station buttons are the console's.
class ChannelStationSender : public StationCommandSender
{
public:
    explicit ChannelStationSender(ClientChannel &channel);

    bool SendCommand(const QString &ip, const QByteArray &datagram) override;
    void setStationButtonsEnabled(bool enabled) override;
    bool takesResume(const QString &ip) const override;

private:
    ClientChannel &m_channel;
};

} // namespace kuv
