// The station's handler of command datagrams, with the lock screen and shell replaced by
// actions that do nothing, its registry and proglist.ini in a folder of its own. Replies go
// to the loopback. The first input byte picks the sender: the station itself, its server,
// or a stranger. Every input starts from an empty registry and program list. A MESSAGE
// (UTF-8, the counter's text) is read and made plain as its window would show it.
#include "client/commandhandler.h"
#include "client/policies.h"
#include "client/proglist.h"
#include "client/stationactions.h"
#include "common/ctlreg.h"
#include "fuzztempdir.h"

#include <QCoreApplication>
#include <QUdpSocket>

#include <cstddef>
#include <cstdint>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

class QuietStationActions : public StationActions
{
public:
    void ShowLockScreen() override {}
    void HideLockScreen() override {}
    void FreezeAllWindow() override {}
    void UnfreezeAllWindow() override {}
    void DisableCtrlAltDelete(CtrlAltDelete) override {}
    void ShowLoginControls(LoginControls) override {}
    void StartCountdown(const QString &) override {}
    void endCountdown() override {}
    void switchDelayedLock(DelayedLock) override {}
    void clearMemberUserName() override {}
    void showMemberLogout(const QString &) override {}
    void setCommandRemoteAddress(const QHostAddress &) override {}
    void Delay(int) override {}
    void shutDown() override {}
    void restart() override {}
    void SetComputerName(const QString &) override {}
    void setSystemDate(const QDate &) override {}
    void setSystemTime(const QTime &) override {}
    QStringList runningWindowTitles() override { return {u"Editor"_s, u"Browser, tabs"_s}; }
    void closeWindowByTitle(const QString &) override {}
    void showCounterMessage(const ProtocolMessage &message) override
    {
        // What the window would show: the text made plain.
        (void)ProtocolMessage::shownText(message.text).size();
    }
};

const QHostAddress SELF(u"127.0.0.2"_s);
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress STRANGER(u"127.0.0.3"_s);

struct Station
{
    Station()
    {
        if (!socket.bind(SELF, 0))
            abort();
    }
    ctlReg registry{fuzzTempDir().filePath(u"registry.reg"_s)};
    Policies policies{registry};
    ProgList progList{ProgList::defaultFilePath(fuzzTempDir().path())};
    QuietStationActions actions;
    QUdpSocket socket;
    CommandHandler handler{actions, progList, policies, socket,
                           CommandHandler::Station{{SELF}, SERVER, fuzzTempDir().path()}};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_commandhandler";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Station station;
    if (size == 0)
        return 0;
    // Each input starts from a station without a registry or a program list, so an input
    // replays alone as it ran.
    QFile::remove(station.registry.filePath());
    QFile::remove(station.progList.filePath());
    station.progList.reload();
    const QHostAddress senders[] = {SERVER, SELF, STRANGER};
    const QHostAddress &sender = senders[data[0] % 3];
    station.handler.handleDatagram(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)),
                                   sender);
    return 0;
}
