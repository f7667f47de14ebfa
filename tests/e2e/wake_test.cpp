// Wake-on-LAN from `kuv --headless`: the magic packet of a station's typed hardware address
// goes to the café's broadcast setting (here a loopback address the test listens on, never a
// real broadcast), a station without an address is refused, and the log says when the woken
// station's program reports.

#include "common/protocolstatereport.h"
#include "support/apisession.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {

const QHostAddress STATION(u"127.0.0.2"_s);
const QHostAddress WAKE_LISTENER(u"127.0.0.99"_s);

class WakeTest : public ApiSessionTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(listener.bind(WAKE_LISTENER, 0)) << listener.errorString().toStdString();
        ApiSessionTest::SetUp();
        exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) VALUES "
             u"('PC01', '127.0.0.2', 0, 0, 0, '', 'STOP'), ('PC02', '127.0.0.3', 0, 0, 0, '', 'STOP')"_s);
        exec(u"INSERT INTO INITVAR (ID, VAL) VALUES ('WAKEBROADCAST', ?), ('WAKEPORT', ?)"_s,
             {WAKE_LISTENER.toString(), QString::number(listener.localPort())});
        startServer();
        admin = logIn(u"admin"_s, TempCafe::ADMIN_PASSWORD);
        ASSERT_FALSE(HasFailure());
    }

    QStringList logMessages()
    {
        QStringList messages;
        for (const QJsonValue entry : get(admin, "/api/v1/log?since=0").json()[u"entries"_s].toArray())
            messages.append(entry[u"message"_s].toString());
        return messages;
    }

    QList<QByteArray> packetsWithin(int ms)
    {
        QList<QByteArray> packets;
        ProgramProcess::waitUntil([&] {
            while (listener.hasPendingDatagrams())
                packets.append(listener.receiveDatagram().data());
            return !packets.isEmpty();
        }, ms);
        return packets;
    }

    QUdpSocket listener;
    ApiLogin admin;
};

TEST_F(WakeTest, TheMagicPacketGoesToTheBroadcastSettingAndTheAnswerIsLogged)
{
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC01/hardware-address", {{u"hardware_address"_s, u"00-1A-2B-3C-4D-5E"_s}}), 200);
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC02/hardware-address", {{u"hardware_address"_s, u"00:1a:2b"_s}}), 400);

    const HttpAnswer woken = post(admin, "/api/v1/stations/PC01/wake");
    EXPECT_STATUS(woken, 200);
    EXPECT_EQ(woken.json()[u"hardware_address"_s].toString(), u"00:1a:2b:3c:4d:5e"_s);
    const QList<QByteArray> packets = packetsWithin(WAIT_MS);
    ASSERT_EQ(packets.size(), 1);
    EXPECT_EQ(packets.first(), QByteArray(6, char(0xFF)) + QByteArray::fromHex("001a2b3c4d5e").repeated(16));

    // PC02 has no address: nothing goes out for it, and the answer says why.
    const HttpAnswer refused = post(admin, "/api/v1/stations/PC02/wake");
    EXPECT_STATUS(refused, 409);
    EXPECT_EQ(refused.json()[u"outcome"_s].toString(), u"no hardware address"_s);
    EXPECT_STATUS(post(admin, "/api/v1/stations/PC09/wake"), 404);
    const HttpAnswer all = post(admin, "/api/v1/wake");
    EXPECT_STATUS(all, 200);
    EXPECT_EQ(all.json().array().size(), 2);
    EXPECT_EQ(packetsWithin(WAIT_MS).size(), 1);

    // The woken station's program reports: the log says it answered.
    QUdpSocket station;
    ASSERT_TRUE(station.bind(STATION, 0));
    StationStateReport report;
    report.clockMs = QDateTime::currentMSecsSinceEpoch();
    report.starting = true;
    station.writeDatagram(report.build(), SERVER, port(PortId::ServerCommand));
    EXPECT_TRUE(ProgramProcess::waitUntil([&] {
        return logMessages().filter(u"Wake -> PC01 answered after"_s).size() == 1;
    }, WAIT_MS)) << logMessages().join(u'\n').toStdString();
}

} // namespace
