// The program-list commands to the selected station on 127.0.0.x, End Task to the station a
// command last went to, and the running-program list filled from reply datagrams.

#include "server/comms/programlists.h"
#include "support/walkfixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

using Received = WalkFixture::Received;

// Runs ProgramLists over the fixture's channel and compares what three station sockets on the
// loopback received. The commands that take an address also make that station the channel's
// current one, and End Task relies on this because it takes only a title. Replies travel the other
// way, as datagrams to the server's command port that come out as a signal.
class ProgramListsTest : public ::testing::Test, public WalkFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(setUpStations()); }
};

TEST_F(ProgramListsTest, EachOperationSendsItsCommandToTheSelectedStation)
{
    ProgramLists lists(*channel);
    const struct {
        const char *name;
        std::function<void()> press;
        QByteArray sent;
    } cases[] = {
        {"Add Program, texts as typed", [&] { lists.addProgram(ADDRESSES[1], u"A"_s, u"C:\\GAMES"_s, u" GAME.EXE"_s); },
         "ADDPROGA,C:\\GAMES, GAME.EXE"},
        {"Clear All Client Allowed Program", [&] { lists.clearProgramList(ADDRESSES[1]); }, "CLEARPROGLIST"},
        {"Reload Client Program List", [&] { lists.reloadProgramList(ADDRESSES[1]); }, "PROGLISTRELOAD"},
        {"List Program", [&] { lists.listPrograms(ADDRESSES[1]); }, "PROGLISTRUNNING"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(renewStationSockets());
        c.press();
        EXPECT_EQ(waited, QList<double>{2.0});
        EXPECT_EQ(statusDuringWaits, QStringList{QString::fromLatin1(c.sent) + ADDRESSES[1]});
        EXPECT_EQ(receivedByPrograms(), (Received{{}, {c.sent}, {}}));
        EXPECT_EQ(channel->currentStationAddress(), ADDRESSES[1]);
        EXPECT_TRUE(QTest::qWaitFor([&] { return status.text().isEmpty(); }, 5000));
    }
}

// The list is asked for again two seconds after the End Task, from the same station even when
// a command went to another one meanwhile; a second End Task before then sends nothing.
TEST_F(ProgramListsTest, EndTaskGoesToTheStationLastCommandedThenAsksForTheListAgain)
{
    ProgramLists lists(*channel);
    lists.listPrograms(ADDRESSES[2]);
    ASSERT_TRUE(renewStationSockets());
    delayMs = 30;
    const struct {
        const char *name;
        QString title;
        QByteArray sent;
    } cases[] = {
        {"a title", u"Notepad"_s, "ENDTASKNotepad"},
        {"no title selected", QString(), "ENDTASK"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(renewStationSockets());
        QSignalSpy finished(&lists, &ProgramLists::endTaskFinished);

        EXPECT_TRUE(lists.endTask(c.title));
        EXPECT_TRUE(lists.endTaskRunning());
        EXPECT_FALSE(lists.endTask(u"Mines"_s));
        channel->sendDatagram(ADDRESSES[0], "REFRESH");
        channel->setCurrentStationAddress(ADDRESSES[0]);
        ASSERT_TRUE(finished.wait(5000));

        EXPECT_EQ(waited, QList<double>{2.0});
        EXPECT_FALSE(lists.endTaskRunning());
        EXPECT_EQ(receivedByPrograms(), (Received{{"REFRESH"}, {}, {c.sent, "PROGLISTRUNNING"}}));
        channel->setCurrentStationAddress(ADDRESSES[2]);
    }
}

TEST_F(ProgramListsTest, ReplyDatagramsFillTheRunningProgramList)
{
    ProgramLists lists(*channel);
    QList<QStringList> shown;
    QObject::connect(&lists, &ProgramLists::runningProgramsChanged,
                     [&](const QStringList &titles) { shown.append(titles); });
    const QStringList mark{u"<mark>"_s};
    const struct {
        const char *name;
        QByteArray datagram;
        // One inner list for each signal: {} means no signal at all, {{}} means one signal with an
        // empty list.
        QList<QStringList> shows;
    } cases[] = {
        {"two titles", "PROGLISTRUNNING,Notepad,Calculator", {{u"Notepad"_s, u"Calculator"_s}}},
        {"no titles empties the list", "PROGLISTRUNNING", {{}}},
        {"another datagram is no reply", "HELLO", {}},
        {"an empty title is kept", "PROGLISTRUNNING,,Mines", {{QString(), u"Mines"_s}}},
    };
    QUdpSocket station;
    ASSERT_TRUE(station.bind(QHostAddress(ADDRESSES[0]), 0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        // A reply naming only the mark follows; once it is shown, the datagram before it has
        // been handled (datagrams on the loopback keep their order).
        station.writeDatagram(c.datagram, SERVER_ADDRESS, port(PortId::ServerCommand));
        station.writeDatagram("PROGLISTRUNNING,<mark>", SERVER_ADDRESS, port(PortId::ServerCommand));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && shown.last() == mark; }, 5000));
        // For "two titles" this is {Notepad, Calculator} followed by {<mark>}. Comparing the whole
        // list also catches a signal too many.
        EXPECT_EQ(shown, c.shows + QList<QStringList>{mark});
    }
}

} // namespace
