#include "server/console/abortconnectingbutton.h"

#include "server/comms/clientchannel.h"

namespace kuv {

AbortConnectingButton::AbortConnectingButton(ClientChannel &channel, QWidget *parent)
    : QPushButton(CAPTION, parent)
{
    setObjectName(OBJECT_NAME);
    setVisible(channel.abortConnectingVisible());
    connect(&channel, &ClientChannel::abortConnectingVisibleChanged, this,
            &AbortConnectingButton::setVisible);
    connect(this, &QPushButton::clicked, &channel, &ClientChannel::requestInterrupt);
}

} // namespace kuv
