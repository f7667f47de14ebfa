#include "server/comms/channelstationsender.h"

#include "server/comms/clientchannel.h"
#include "server/comms/commanddelivery.h"

namespace kuv {

ChannelStationSender::ChannelStationSender(ClientChannel &channel)
    : m_channel(channel)
{
}

bool ChannelStationSender::SendCommand(const QString &ip, const QByteArray &datagram)
{
    m_channel.setCurrentStationAddress(ip);
    return m_channel.sendDatagram(ip, datagram);
}

bool ChannelStationSender::takesResume(const QString &ip) const
{
    return m_channel.delivery() && m_channel.delivery()->acknowledges(ip.trimmed());
}

void ChannelStationSender::setStationButtonsEnabled(bool enabled)
{
    m_channel.SetStationButtons(enabled ? ButtonState::Enabled : ButtonState::Disabled);
}

} // namespace kuv
