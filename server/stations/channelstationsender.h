#pragma once

#include "server/stations/stationcommandsender.h"

class ClientChannel;

// The station operations' commands over the server's command socket: sent at once, the
// station's address kept as the current station address.
class ChannelStationSender : public StationCommandSender
{
public:
    explicit ChannelStationSender(ClientChannel &channel)
        : m_channel(channel)
    {
    }

    bool SendCommand(const QString &ip, const QByteArray &datagram) override;
    void setStationButtonsEnabled(bool enabled) override;

private:
    ClientChannel &m_channel;
};
