#pragma once

#include "server/comms/clientchannel.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kuv {

struct ServerContext;

// One entry of the security settings list: what the list shows, and the command and status
// label that "Enable" and "Disable" send.
struct SecuritySetting {
    QString listText;
    QByteArray enableCommand;
    QString enableLabel;
    QByteArray disableCommand;
    QString disableLabel;
};

// The security settings list, in its order.
const QList<SecuritySetting> &securitySettings();

// Which option button is chosen.
enum class SettingChoice { None, Enable, Disable };

// Send Setting: switches one of the stations' Windows restrictions on or off, on the selected
// station or on every station at once. Nothing is stored: a station that is off keeps what
// it had.
class SecuritySettings
{
public:
    SecuritySettings(ServerContext &context, ClientChannel &channel);

    // Starts the walk for entry `index` with the chosen option and returns it at once. With
    // neither option chosen the walk sends nothing and ends at once. Null, and
    // nothing sent, for no entry (-1: none selected) or while another walk runs.
    StationWalk *SendSetting(int index, SettingChoice choice, WalkScope scope,
                             const QString &selectedName);

private:
    ServerContext &m_context;
    ClientChannel &m_channel;
};

} // namespace kuv
