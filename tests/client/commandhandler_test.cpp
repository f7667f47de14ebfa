#include "client/commandhandler.h"
#include "client/policies.h"
#include "client/proglist.h"
#include "client/stationactions.h"
#include "common/ctlreg.h"
#include "support/portoffset.h"
#include "support/programprocess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <functional>
#include <memory>

using namespace kuvclient;

using namespace Qt::StringLiterals;

// Readable failure messages for lists of calls.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The command socket is really bound to SELF, and one test binds a server socket to OTHER;
// STRANGER is just passed as a sender.
const QHostAddress OTHER(u"127.0.0.1"_s);
const QHostAddress SELF(u"127.0.0.2"_s);
const QHostAddress STRANGER(u"127.0.0.3"_s);

// Writes down every call, in order, as "Name(argument)".
class RecordingStationActions : public StationActions
{
public:
    QStringList calls;
    // Kept apart from the calls so that the expected call lists need not mention it. handle() does
    // not clear it, so it grows over a whole test.
    QList<QHostAddress> remoteAddresses;
    QStringList titles;
    // Runs inside Delay(), which lets a test deliver another datagram while a command is still
    // pausing. When it is unset, Delay() returns at once.
    std::function<void()> duringDelay;

    void ShowLockScreen() override { calls << u"ShowLockScreen"_s; }
    void HideLockScreen() override { calls << u"HideLockScreen"_s; }
    void FreezeAllWindow() override { calls << u"FreezeAllWindow"_s; }
    void UnfreezeAllWindow() override { calls << u"UnfreezeAllWindow"_s; }
    void DisableCtrlAltDelete(CtrlAltDelete state) override
    {
        calls << (state == CtrlAltDelete::Blocked ? u"DisableCtrlAltDelete(True)"_s
                                                  : u"DisableCtrlAltDelete(False)"_s);
    }
    void ShowLoginControls(LoginControls visibility) override
    {
        calls << (visibility == LoginControls::Shown ? u"ShowLoginControls(True)"_s
                                                     : u"ShowLoginControls(False)"_s);
    }
    void StartCountdown(const QString &minutes) override { calls << u"StartCountdown(%1)"_s.arg(minutes); }
    void endCountdown() override { calls << u"endCountdown"_s; }
    void switchDelayedLock(DelayedLock state) override
    {
        calls << (state == DelayedLock::On ? u"DelayedLock(On)"_s : u"DelayedLock(Off)"_s);
    }
    void clearMemberUserName() override { calls << u"clearMemberUserName"_s; }
    void showMemberLogout(const QString &member) override
    {
        calls << u"showMemberLogout(%1)"_s.arg(member);
    }
    void setCommandRemoteAddress(const QHostAddress &sender) override { remoteAddresses << sender; }
    void Delay(int seconds) override
    {
        calls << u"Delay(%1)"_s.arg(seconds);
        if (duringDelay)
            duringDelay();
    }
    void shutDown() override { calls << u"shutDown"_s; }
    void restart() override { calls << u"restart"_s; }
    void SetComputerName(const QString &name) override { calls << u"SetComputerName(%1)"_s.arg(name); }
    void setSystemDate(const QDate &date) override
    {
        calls << u"setSystemDate(%1)"_s.arg(date.toString(Qt::ISODate));
    }
    void setSystemTime(const QTime &time) override
    {
        calls << u"setSystemTime(%1)"_s.arg(time.toString(Qt::ISODate));
    }
    QStringList runningWindowTitles() override
    {
        calls << u"runningWindowTitles"_s;
        return titles;
    }
    void closeWindowByTitle(const QString &title) override { calls << u"closeWindowByTitle(%1)"_s.arg(title); }
    void showCounterMessage(const ProtocolMessage &message) override
    {
        calls << u"showCounterMessage(%1: %2)"_s.arg(message.sender, message.text);
    }
};

class CommandHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Port 0 lets the system pick a free port, so the tests do not compete for a fixed one.
        ASSERT_TRUE(m_commandSocket.bind(SELF, 0));
        useServer(std::nullopt);
    }

    void useServer(std::optional<QHostAddress> server)
    {
        // The server is given at construction, so changing it means building a new handler. No
        // server (nullopt) is a case of its own: then any other computer may command the station.
        m_handler = std::make_unique<CommandHandler>(
            m_actions, m_progList, m_policies, m_commandSocket,
            CommandHandler::Station{{SELF}, server, m_dir.path()});
    }

    QStringList handle(const QByteArray &datagram, const QHostAddress &sender = OTHER)
    {
        // Cleared first so that the result holds the calls of this datagram alone.
        m_actions.calls.clear();
        m_handler->handleDatagram(datagram, sender);
        return m_actions.calls;
    }

    QByteArray progListFile() const
    {
        QFile file(m_progList.filePath());
        // A missing file and an empty one both give an empty array; tests that need the difference
        // ask QFile::exists().
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The order of these members matters. The registry and the program list take their paths from
    // the directory, so it must be built first, and the handler, built from the objects above it,
    // comes last and is therefore destroyed first.
    QTemporaryDir m_dir;
    ctlReg m_registry{m_dir.filePath(u"registry.reg"_s)};
    Policies m_policies{m_registry};
    ProgList m_progList{ProgList::defaultFilePath(m_dir.path())};
    RecordingStationActions m_actions;
    QUdpSocket m_commandSocket;
    std::unique_ptr<CommandHandler> m_handler;
};

struct ActionCase
{
    const char *name;
    QByteArray datagram;
    QStringList calls;
};

TEST_F(CommandHandlerTest, carriesOutEachCommandFromAnotherComputer)
{
    const QStringList loginEnable{u"DisableCtrlAltDelete(True)"_s, u"ShowLockScreen"_s,
                                  u"ShowLoginControls(True)"_s, u"DelayedLock(Off)"_s};
    const QStringList lock{u"DelayedLock(On)"_s, u"clearMemberUserName"_s, u"endCountdown"_s,
                           u"FreezeAllWindow"_s};
    const QList<ActionCase> cases{
        {"start", "START30", {u"DelayedLock(Off)"_s, u"HideLockScreen"_s, u"StartCountdown(30)"_s}},
        {"start_without_minutes", "START", {u"DelayedLock(Off)"_s, u"HideLockScreen"_s, u"StartCountdown()"_s}},
        {"start_argument_as_sent", "START 45 ",
         {u"DelayedLock(Off)"_s, u"HideLockScreen"_s, u"StartCountdown( 45 )"_s}},
        {"startbefore_is_no_start", "STARTBEFORE", {}},
        {"resume_member", "RESUME25,WHOmaria",
         {u"DelayedLock(Off)"_s, u"HideLockScreen"_s, u"StartCountdown(25)"_s, u"showMemberLogout(maria)"_s}},
        {"resume_ticket_with_comma", "RESUME5,WHO K-17, desk 2",
         {u"DelayedLock(Off)"_s, u"HideLockScreen"_s, u"StartCountdown(5)"_s,
          u"showMemberLogout(K-17, desk 2)"_s}},
        {"resume_anonymous", "RESUME9999,WHO", {u"DelayedLock(Off)"_s, u"HideLockScreen"_s, u"StartCountdown(9999)"_s}},
        {"resume_without_who", "RESUME25", {}},
        {"resume_without_minutes", "RESUME,WHOmaria", {}},
        {"message", "MESSAGEmaria,Caf\xc3\xa9 closes at 10", {u"showCounterMessage(maria: Caf\u00e9 closes at 10)"_s}},
        {"message_markup_as_sent", "MESSAGEa,<b>x</b>\x1b[2J", {u"showCounterMessage(a: <b>x</b>\x1b[2J)"_s}},
        {"message_invalid_utf8", "MESSAGEa,caf\xe9", {}},
        {"message_without_sender", "MESSAGEhello", {}},
        {"message_too_long", "MESSAGEa," + QByteArray(501, 'x'), {}},
        {"startafter_is_no_start", "STARTAFTER", {}},
        {"lock", "LOCK", lock},
        {"lock_trailing_spaces", "LOCK   ", lock},
        {"lock_leading_spaces", "  LOCK", lock},
        {"lock_lower_case", "lock", {}},
        {"unlock", " UNLOCK ", {u"ShowLockScreen"_s}},
        {"shutdown", "SHUTDOWN ", {u"shutDown"_s}},
        {"restart", " RESTART", {u"restart"_s}},
        {"refresh", "REFRESH", QStringList{u"HideLockScreen"_s, u"Delay(1)"_s} + loginEnable},
        {"refresh_trailing_space", "REFRESH ", {}},
        {"loginenable", "LOGINENABLE", loginEnable},
        {"loginenable_trailing_space", "LOGINENABLE ", {}},
        {"freeze", "FREEZEALLWINDOW", {u"FreezeAllWindow"_s}},
        {"unfreeze", "UNFREEZEALLWINDOW", {u"UnfreezeAllWindow"_s}},
        {"endtask", "ENDTASKUntitled - Notepad",
         {u"closeWindowByTitle(Untitled - Notepad)"_s, u"DisableCtrlAltDelete(True)"_s}},
        {"endtask_without_title", "ENDTASK", {u"closeWindowByTitle()"_s, u"DisableCtrlAltDelete(True)"_s}},
        {"computername", "COMPUTERNAMEPC07", {u"SetComputerName(PC07)"_s, u"restart"_s}},
        {"computername_empty_still_restarts", "COMPUTERNAME", {u"SetComputerName()"_s, u"restart"_s}},
        {"setdate_iso", "SETDATE2026-12-13", {u"setSystemDate(2026-12-13)"_s}},
        {"setdate_regional", "SETDATE12/13/2026", {u"setSystemDate(2026-12-13)"_s}},
        {"setdate_two_digit_year", "SETDATE 12/13/26", {u"setSystemDate(2026-12-13)"_s}},
        {"setdate_not_a_date", "SETDATEsoon", {}},
        {"setdate_impossible", "SETDATE2026-02-30", {}},
        {"settime_iso", "SETTIME18:30:15", {u"setSystemTime(18:30:15)"_s}},
        {"settime_regional", "SETTIME6:30:15 PM", {u"setSystemTime(18:30:15)"_s}},
        {"settime_regional_short", "SETTIME6:30 PM", {u"setSystemTime(18:30:00)"_s}},
        {"settime_not_a_time", "SETTIME25:99", {}},
        {"proglistrunning", "PROGLISTRUNNING", {u"runningWindowTitles"_s}},
        {"proglistrunning_with_tail", "PROGLISTRUNNING ", {}},
        {"proglistreload_touches_no_window", "PROGLISTRELOAD", {}},
        {"policy_touches_no_window", "PROXYENABLE", {}},
        {"unknown", "HELLO", {}},
    };
    const QLocale savedLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const ActionCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(handle(c.datagram), c.calls);
    }
    QLocale::setDefault(savedLocale);
}

TEST_F(CommandHandlerTest, setsAsideEmptyAndOversizedDatagrams)
{
    EXPECT_EQ(handle(QByteArray()), QStringList());
    EXPECT_EQ(handle("START" + QByteArray(5000, '1')), QStringList());
    // Such datagrams are dropped before the sender is noted, unlike an unknown command such as
    // HELLO, whose sender is remembered.
    EXPECT_TRUE(m_actions.remoteAddresses.isEmpty());
}

struct SenderCase
{
    const char *name;
    QByteArray datagram;
    QHostAddress sender;
    std::optional<QHostAddress> server;
    bool obeyed;
};

TEST_F(CommandHandlerTest, obeysOnlyTheSendersItShould)
{
    const QHostAddress mappedSelf(u"::ffff:127.0.0.2"_s);
    // Without a server any other computer is obeyed, and the station itself just for
    // PROGLISTRUNNING and ENDTASK. With a server known, its address alone counts. The mapped
    // address is the IPv6 form of SELF, as a dual-stack socket can report it, and must be
    // recognised as the station.
    const QList<SenderCase> cases{
        {"start_from_other", "START30", OTHER, std::nullopt, true},
        {"start_from_self", "START30", SELF, std::nullopt, false},
        {"start_from_self_mapped", "START30", mappedSelf, std::nullopt, false},
        {"lock_from_self", "LOCK", SELF, std::nullopt, false},
        {"proglistrunning_from_self", "PROGLISTRUNNING", SELF, std::nullopt, true},
        {"endtask_from_self", "ENDTASKx", SELF, std::nullopt, true},
        {"any_computer_without_server", "LOCK", STRANGER, std::nullopt, true},
        {"server", "LOCK", OTHER, OTHER, true},
        {"not_the_server", "LOCK", STRANGER, OTHER, false},
        {"proglistrunning_not_the_server", "PROGLISTRUNNING", STRANGER, OTHER, false},
        {"endtask_not_the_server", "ENDTASKx", STRANGER, OTHER, false},
        // With a server known, the station's own address is obeyed in nothing: a program of
        // the customer's could send from it.
        {"proglistrunning_from_self_with_server", "PROGLISTRUNNING", SELF, OTHER, false},
        {"endtask_from_self_with_server", "ENDTASKx", SELF, OTHER, false},
        {"start_from_self_with_server", "START30", SELF, OTHER, false},
        // The station's own address stays "itself" even when named as the server.
        {"start_from_self_named_server", "START30", SELF, SELF, false},
        {"proglistrunning_from_self_named_server", "PROGLISTRUNNING", SELF, SELF, true},
    };
    for (const SenderCase &c : cases) {
        SCOPED_TRACE(c.name);
        useServer(c.server);
        // Being obeyed is read from at least one recorded call, so a case added here needs a
        // command that calls a station action; PROXYENABLE would look refused.
        EXPECT_EQ(!handle(c.datagram, c.sender).isEmpty(), c.obeyed);
    }
}

TEST_F(CommandHandlerTest, remembersTheSenderOfEveryDatagramItListensTo)
{
    handle("HELLO", OTHER);
    handle("START30", SELF);
    useServer(OTHER);
    handle("LOCK", STRANGER);
    // The sender is noted even when the command is unknown or refused because it came from the
    // station itself. With a server known, a stranger's datagram is dropped before that, so
    // STRANGER is absent.
    EXPECT_EQ(m_actions.remoteAddresses, (QList<QHostAddress>{OTHER, SELF}));
}

TEST_F(CommandHandlerTest, answersProglistRunningWithTheWindowTitles)
{
    QUdpSocket server;
    ASSERT_TRUE(bindAsServerCommandPort(server, OTHER));
    const QList<std::pair<QStringList, QByteArray>> cases{
        {{u"Notepad"_s, u"Calculator"_s}, "PROGLISTRUNNING,Notepad,Calculator"},
        {{}, "PROGLISTRUNNING"},
    };
    for (const auto &[titles, reply] : cases) {
        m_actions.titles = titles;
        // The spy is set up before the request so that the signal cannot be missed. The answer may
        // also be there already, hence the look at pending datagrams before waiting up to five
        // seconds.
        QSignalSpy arrived(&server, &QUdpSocket::readyRead);
        handle("PROGLISTRUNNING", OTHER);
        ASSERT_TRUE(server.hasPendingDatagrams() || arrived.wait(5000));
        const QNetworkDatagram datagram = server.receiveDatagram();
        EXPECT_EQ(datagram.data(), reply);
        EXPECT_EQ(datagram.senderAddress(), SELF);
        // The answer must leave through the command socket itself, so its source port is the one
        // the system picked in SetUp().
        EXPECT_EQ(datagram.senderPort(), m_commandSocket.localPort());
    }
}

// A server's command port on OTHER: the station's acknowledgements and other answers.
class NumberedCommandTest : public CommandHandlerTest
{
protected:
    void SetUp() override
    {
        CommandHandlerTest::SetUp();
        ASSERT_TRUE(bindAsServerCommandPort(m_server, OTHER));
    }

    // What the server's port received from handling the datagram: everything before a mark
    // sent after it through the same socket (datagrams on the loopback keep their order).
    QList<QByteArray> answersTo(const QByteArray &datagram, const QHostAddress &sender = OTHER)
    {
        static const QByteArray MARK = "END-OF-ANSWERS";
        m_handler->handleDatagram(datagram, sender);
        m_commandSocket.writeDatagram(MARK, OTHER, m_server.localPort());
        QList<QByteArray> answers;
        const bool marked = ProgramProcess::waitUntil([&] {
            while (m_server.hasPendingDatagrams())
                answers.append(m_server.receiveDatagram().data());
            return answers.contains(MARK);
        }, 5000);
        EXPECT_TRUE(marked);
        answers.removeAll(MARK);
        return answers;
    }

    QUdpSocket m_server;
};

TEST_F(NumberedCommandTest, carriesOutANumberOnceAndAcknowledgesEachTimeItComes)
{
    EXPECT_EQ(answersTo("KUVCMD 1767552000123\nSTART30"), QList<QByteArray>{"ACK1767552000123"});
    EXPECT_EQ(m_actions.calls,
              (QStringList{u"DelayedLock(Off)"_s, u"HideLockScreen"_s, u"StartCountdown(30)"_s}));
    EXPECT_EQ(answersTo("KUVCMD 1767552000124\nLOCK"), QList<QByteArray>{"ACK1767552000124"});

    m_actions.calls.clear();
    EXPECT_EQ(answersTo("KUVCMD 1767552000124\nLOCK"), QList<QByteArray>{"ACK1767552000124"});
    EXPECT_EQ(answersTo("KUVCMD 1767552000123\nSTART30"), QList<QByteArray>{"ACK1767552000123"});
    EXPECT_TRUE(m_actions.calls.isEmpty()) << m_actions.calls.join(u", "_s).toStdString();
}

TEST_F(NumberedCommandTest, aRepeatIsKnownAfterManyLaterCommands)
{
    for (qint64 number = 100; number < 100 + CarriedOutNumbers::CAPACITY; ++number)
        answersTo("KUVCMD " + QByteArray::number(number) + "\nUNLOCK");
    m_actions.calls.clear();
    EXPECT_EQ(answersTo("KUVCMD 100\nUNLOCK"), QList<QByteArray>{"ACK100"});
    EXPECT_TRUE(m_actions.calls.isEmpty());
}

TEST_F(NumberedCommandTest, aRepeatArrivingWhileTheCommandPausesIsNotCarriedOutInsideIt)
{
    m_actions.duringDelay = [this] { m_handler->handleDatagram("KUVCMD 9\nREFRESH", OTHER); };
    const QList<QByteArray> answers = answersTo("KUVCMD 9\nREFRESH");
    EXPECT_EQ(m_actions.calls.count(u"Delay(1)"_s), 1);
    EXPECT_EQ(answers, (QList<QByteArray>{"ACK9", "ACK9"}));
}

TEST_F(NumberedCommandTest, onlyNumberedCommandsFromListenedSendersAreAcknowledged)
{
    const struct {
        const char *name;
        QByteArray datagram;
        QHostAddress sender;
        std::optional<QHostAddress> server;
        QList<QByteArray> answers;
        bool carriedOut;
    } cases[] = {
        {"plain command", "START30", OTHER, std::nullopt, {}, true},
        {"numbered", "KUVCMD 5\nSTART30", OTHER, std::nullopt, {"ACK5"}, true},
        {"numbered from the server", "KUVCMD 6\nSTART30", OTHER, OTHER, {"ACK6"}, true},
        {"numbered from a stranger", "KUVCMD 7\nSTART30", STRANGER, OTHER, {}, false},
        {"numbered, unknown command", "KUVCMD 10\nHELLO", OTHER, std::nullopt, {"ACK10"}, false},
        {"number malformed: no command", "KUVCMD 1x\nSTART30", OTHER, std::nullopt, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        useServer(c.server);
        m_actions.calls.clear();
        EXPECT_EQ(answersTo(c.datagram, c.sender), c.answers);
        EXPECT_EQ(m_actions.calls.contains(u"StartCountdown(30)"_s), c.carriedOut);
    }
}

TEST_F(NumberedCommandTest, theAcknowledgementIsSignedAsEveryAnswer)
{
    m_handler->setReplySigner([](const QByteArray &reply) { return "SIGNED " + reply; });
    EXPECT_EQ(answersTo("KUVCMD 11\nLOCK"), QList<QByteArray>{"SIGNED ACK11"});
}

struct ProgListCase
{
    const char *name;
    QList<QByteArray> datagrams;
    QByteArray file;
    QStringList loaded;
};

TEST_F(CommandHandlerTest, editsTheProgramList)
{
    // A duplicate is judged by the last field without regard to case: "B,/z,Y" is refused after
    // "A,/x,y" although label and folder differ. An entry with two fields leaves no trace.
    // Clearing writes a header line that later entries follow and that never counts as an entry.
    const QList<ProgListCase> cases{
        {"add", {"ADDPROGA,C:\\GAMES,GAME.EXE"}, "A,C:\\GAMES,GAME.EXE\n", {u"A,C:\\GAMES,GAME.EXE"_s}},
        {"add_duplicate", {"ADDPROGA,/x,y", "ADDPROGB,/z,Y"}, "A,/x,y\n", {u"A,/x,y"_s}},
        {"add_bad_argument", {"ADDPROGA,/x", "ADDPROGB,/x,y"}, "B,/x,y\n", {u"B,/x,y"_s}},
        {"clear", {"ADDPROGA,/x,y", "CLEARPROGLIST"}, "[PROGGY LIST]\n", {}},
        {"add_after_clear", {"CLEARPROGLIST", "ADDPROGA,/x,y"}, "[PROGGY LIST]\nA,/x,y\n", {u"A,/x,y"_s}},
        {"clear_with_space_ignored", {"ADDPROGA,/x,y", "CLEARPROGLIST "}, "A,/x,y\n", {u"A,/x,y"_s}},
        {"add_from_self_ignored", {}, {}, {}},
    };
    for (const ProgListCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_progList.filePath());
        // With the file gone, reloading empties the list in memory too, so no case sees entries of
        // the one before.
        m_progList.reload();
        for (const QByteArray &datagram : c.datagrams)
            handle(datagram);
        EXPECT_EQ(progListFile(), c.file);
        EXPECT_EQ(m_progList.loadedEntries(), c.loaded);
    }
    handle("ADDPROGA,/x,y", SELF);
    // This works because the last case sends nothing, so the file removed at its start is still
    // absent here.
    EXPECT_FALSE(QFile::exists(m_progList.filePath()));
}

// The list edited beside the station program counts once the server says PROGLISTRELOAD.
TEST_F(CommandHandlerTest, reloadReadsTheProgramListFileAgain)
{
    handle("ADDPROGA,/x,y");
    QFile file(m_progList.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The NoLabel line stays in the file but is left out of the loaded entries, so two of these
    // three lines count after the reload.
    file.write("B,/x,z\nNoLabel,/u,v\nC,/w,k\n");
    file.close();
    EXPECT_EQ(m_progList.loadedEntries(), QStringList{u"A,/x,y"_s});
    handle("PROGLISTRELOAD", SELF);
    EXPECT_EQ(m_progList.loadedEntries(), QStringList{u"A,/x,y"_s});

    handle("PROGLISTRELOAD");

    EXPECT_EQ(m_progList.loadedEntries(), (QStringList{u"B,/x,z"_s, u"C,/w,k"_s}));
}

// CLEARPROGLIST pauses through Delay(), and the hook adds B during that pause. A must be gone
// while B survives below the header, so nothing that runs after the pause may wipe the list again.
TEST_F(CommandHandlerTest, aDatagramDuringTheClearingPauseIsCarriedOutFirst)
{
    handle("ADDPROGA,/x,y");
    m_actions.duringDelay = [this] {
        m_actions.duringDelay = nullptr;
        m_handler->handleDatagram("ADDPROGB,/x,z", OTHER);
    };
    handle("CLEARPROGLIST");
    EXPECT_EQ(progListFile(), QByteArray("[PROGGY LIST]\nB,/x,z\n"));
    EXPECT_EQ(m_progList.loadedEntries(), QStringList{u"B,/x,z"_s});
}

// What a command leaves in the registry store, as the store's file.
QByteArray registryAfter(const QString &path, const std::function<void()> &write)
{
    // Removed first so that a command that writes nothing yields an empty array instead of what
    // the previous one left.
    QFile::remove(path);
    write();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(CommandHandlerTest, registryCommandsGoToThePolicies)
{
    using Id = ProtocolCommand::Id;
    // No registry values are spelled out here. Each command runs once as a datagram and once as a
    // direct call on a second store, and both files must match, so this checks where commands are
    // routed, not what the policies write.
    const QList<Id> commands{
        Id::ProxyEnable, Id::ProxyDisable, Id::NetSetEnable, Id::NetSetDisable,
        Id::EnableHideControlPanel, Id::DisableHideControlPanel, Id::EnableHideDrives,
        Id::EnableNoSaveDesktop, Id::DisableNoSaveDesktop, Id::EnablePrinterControl,
        Id::DisablePrinterControl, Id::EnableRestrictRun, Id::DisableRestrictRun,
        Id::StartBefore, Id::StartAfter};
    QFile list(m_progList.filePath());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // The file is written after the list object was built and no reload follows, so
    // ENABLERESTRICTRUN must read it afresh. It has to allow calc and mail: the NoLabel entry
    // counts here, and "A,/x" is skipped for having two fields.
    list.write("[PROGGY LIST]\nNoLabel,/x,calc\nA,/x\nB,/y,mail\n");
    list.close();

    QTemporaryDir otherDir;
    ctlReg expectedRegistry(otherDir.filePath(u"registry.reg"_s));
    Policies expected(expectedRegistry);
    for (const Id id : commands) {
        SCOPED_TRACE(ProtocolCommand::keyword(id).data());
        const QByteArray viaDatagram = registryAfter(m_registry.filePath(), [&] {
            handle(ProtocolCommand{id, {}}.build());
        });
        const QByteArray direct = registryAfter(expectedRegistry.filePath(), [&] {
            // These commands need more than their id: the allowed programs, or the start point and
            // the station's folder. The rest are plain switches.
            if (id == Id::EnableRestrictRun)
                expected.enableRestrictRun({u"calc"_s, u"mail"_s});
            else if (id == Id::DisableRestrictRun)
                expected.disableRestrictRun();
            else if (id == Id::StartBefore || id == Id::StartAfter)
                expected.moveAutorun(id == Id::StartBefore ? Policies::StartPoint::BeforeLogon
                                                           : Policies::StartPoint::AfterLogon,
                                     m_dir.path());
            else
                expected.applySwitch(id);
        });
        // Two empty results would also be equal, so a command that does nothing has to be caught
        // here.
        EXPECT_FALSE(viaDatagram.isEmpty());
        EXPECT_EQ(viaDatagram, direct);
    }
}

TEST_F(CommandHandlerTest, registryCommandsFromItselfAreIgnored)
{
    handle("PROXYENABLE", SELF);
    handle("ENABLERESTRICTRUN", SELF);
    handle("STARTBEFORE", SELF);
    EXPECT_FALSE(QFile::exists(m_registry.filePath()));
}

TEST(CommandHandlerAddresses, ownAddressesFollowTheBoundAddress)
{
    EXPECT_EQ(CommandHandler::ownAddressesFor(SELF), QList<QHostAddress>{SELF});
    // A socket bound to Any receives on each local address, so the own addresses must include
    // loopback as well.
    const QList<QHostAddress> all = CommandHandler::ownAddressesFor(QHostAddress(QHostAddress::Any));
    EXPECT_TRUE(all.contains(QHostAddress(QHostAddress::LocalHost)));
}

} // namespace
