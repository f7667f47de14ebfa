#pragma once

#include "common/ports.h"
#include "server/comms/clientchannel.h"
#include "server/stations/consoleinputs.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace kuv {

class StationOperations;
struct ServerContext;

// One entry of the Send Control list: what the list shows, the command, whom it goes to (the
// station program or the station updater), the status label of the walk, and the file beside
// the server program that an update command needs (empty for the others).
struct ControlEntry {
    QString listText;
    QByteArray command;
    PortId port;
    QString statusLabel;
    QString requiredFile;
};

// The Send Control list, in its order.
const QList<ControlEntry> &controlEntries();

// A quick-access menu item of the station grid.
enum class QuickCommand { EnableLogin, Restart, Refresh, Shutdown };

// The console's remote commands: Send Control over every station (or the selected one), and
// the quick-access Enable Login, Restart, Refresh and Shutdown for the selected station. No
// widgets: the tabs read the operator's choices and call these.
class RemoteCommands : public QObject
{
    Q_OBJECT
public:
    // `operations` stops a running usage before a Shutdown.
    RemoteCommands(ServerContext &context, ClientChannel &channel, StationOperations &operations,
                   QObject *parent = nullptr);

    // Starts the walk that sends entry `index` of the Send Control list to every station
    // (WalkScope::All) or to the one named `selectedName`, and returns it at once. An update
    // whose file is missing beside the server program is reported and sends nothing.
    // Datagrams sent by others go to the station program. Null when nothing started: no such
    // entry, the file missing, or another walk running.
    StationWalk *SendControl(int index, WalkScope scope, const QString &selectedName);
    // The same to exactly `stations`; the log names them as `toWhom` ("All" or their names).
    StationWalk *SendControlTo(int index, const QList<StationAddress> &stations, const QString &toWhom);

    // A quick-access item for the station `stationId`. Enable Login, Restart and Refresh do
    // nothing while the station has a usage; Shutdown stops and charges it first.
    void Send(QuickCommand command, qint64 stationId, const ConsoleInputs &inputs);

    // "Send Message...": starts the walk that takes the text to every station
    // (WalkScope::All) or to the one named `selectedName`, in the name of the administrator
    // at the console. Null, and nothing sent, when the text is blank or longer than
    // MAX_MESSAGE_CHARACTERS, or while another walk runs.
    StationWalk *SendMessage(const QString &text, WalkScope scope, const QString &selectedName);

    // "Acknowledge Call": the staff have seen to the station `pcNo` that called them.
    void AcknowledgeCall(const QString &pcNo);

Q_SIGNALS:
    // "Reload Client Program List" may be pressed.
    void programListReloadEnabledChanged(bool enabled);

private:
    bool requiredFileExists(const ControlEntry &entry);
    // Entry `index` logged for `toWhom`, then walked by `start`.
    StationWalk *startControl(int index, const QString &toWhom,
                              const std::function<StationWalk *(const WalkCommand &)> &start);

    ServerContext &m_context;
    ClientChannel &m_channel;
    StationOperations &m_operations;
};

} // namespace kuv
