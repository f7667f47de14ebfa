// Starting and stopping a station in the running program: the station operations send over
// the real command socket, and the station's own socket receives exactly what it is told.

#include "server/comms/channelstationsender.h"
#include "server/comms/clientchannel.h"
#include "server/core/db/sqlrunner.h"
#include "server/stations/stationoperations.h"
#include "support/consolefixture.h"
#include "support/portoffset.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER_ADDRESS(u"127.0.0.1"_s);
const QString STATION_IP = u"127.0.0.51"_s;

TEST(StationCommands, StartThenStopSendsExactlyStart60ThenLock)
{
    ConsoleFixture console;
    QUdpSocket probe;
    ASSERT_TRUE(bindAsServerCommandPort(probe, SERVER_ADDRESS));
    probe.close();
    ClientChannel channel(*console.context.status);
    ASSERT_TRUE(channel.bind(SERVER_ADDRESS));
    ChannelStationSender sender(channel);
    StationOperations operations(console.context, sender);

    QUdpSocket station;
    ASSERT_TRUE(station.bind(QHostAddress(STATION_IP), port(PortId::ClientCommand)));
    QList<QByteArray> received;
    QObject::connect(&station, &QUdpSocket::readyRead, [&] {
        while (station.hasPendingDatagrams())
            received.append(station.receiveDatagram().data());
    });
    ASSERT_TRUE(runStatement(console.cafe.db(),
                             u"INSERT INTO PC (PCNO, IP, STATUS, RATEPERHOUR, SETMIN) VALUES ('PC01', ?, 'OPEN', 20, 60)"_s,
                             {STATION_IP}));
    auto key = runQuery(console.cafe.db(), u"SELECT MAX(PCID) FROM PC"_s);
    ASSERT_TRUE(key && key->next());
    const qint64 id = key->value(0).toLongLong();
    ConsoleInputs inputs;
    // The operator typed the minutes bought into the grid's "I. Min" column.
    inputs.minutesBox = u"0"_s;
    inputs.userName = u"maria"_s;
    QSignalSpy buttons(&channel, &ClientChannel::stationButtonsChanged);

    operations.StartStation(id, 0, inputs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 5000));
    console.clock.advanceSeconds(30 * 60);
    operations.StopStation(id, inputs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 2; }, 5000));
    // Anything sent after the stop would arrive before this mark.
    channel.sendDatagram(STATION_IP, "END");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.contains("END"); }, 5000));

    EXPECT_EQ(received, (QList<QByteArray>{"START60", "LOCK", "END"}));
    EXPECT_EQ(channel.currentStationAddress(), STATION_IP);
    EXPECT_TRUE(channel.stationButtonsEnabled());
    ASSERT_FALSE(buttons.isEmpty());
    EXPECT_FALSE(buttons.first().first().toBool());
    EXPECT_TRUE(console.tick.isOn());
}

} // namespace
