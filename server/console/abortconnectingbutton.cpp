/*
 * Ties a button to the client channel: the channel's running state at construction and its later
 * changes set the visibility, and a click calls abortWalk.
 */
#include "server/console/abortconnectingbutton.h"

#include "server/comms/clientchannel.h"

namespace kuv {

AbortConnectingButton::AbortConnectingButton(ClientChannel &channel, QWidget *parent)
    : QPushButton(CAPTION, parent)
{
    setObjectName(OBJECT_NAME);
    setVisible(channel.walkRunning());
    connect(&channel, &ClientChannel::walkRunningChanged, this, &AbortConnectingButton::setVisible);
    connect(this, &QPushButton::clicked, &channel, &ClientChannel::abortWalk);
}

} // namespace kuv
