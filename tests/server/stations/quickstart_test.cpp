// "&Quick Start": the first station by number that answers its ping and is idle is started;
// stations in use and stations without an address are passed over. Every ping goes to
// 127.0.0.0/8.

#include "server/comms/quickstart.h"
#include "server/stations/stationstatus.h"
#include "support/icmpprobe.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

class QuickStartTest : public ::testing::Test
{
protected:
    qint64 inUse(const QString &pcNo, const QString &ip)
    {
        const qint64 id = f.addStationInUse(pcNo, 10, {{PcColumn::SETMIN, 60}, {PcColumn::REMAIN, 50}});
        f.exec(u"UPDATE PC SET IP = ? WHERE PCID = ?"_s, {ip, id});
        return id;
    }
    qint64 idle(const QString &pcNo, const QString &ip)
    {
        return f.addStation(pcNo, ip, {{PcColumn::SETMIN, 30}, {PcColumn::STATUS, StationStatus::STOP}});
    }

    StationFixture f;
};

TEST_F(QuickStartTest, StartsTheFirstIdleStationThatAnswers)
{
    if (!icmpSocketAvailable())
        GTEST_SKIP() << NO_ICMP_SOCKET;
    idle(u"PC00"_s, u"N/A"_s);            // never answers
    inUse(u"PC01"_s, u"127.0.0.81"_s);
    inUse(u"PC02"_s, u"127.0.0.82"_s);
    idle(u"PC025"_s, u"127.0.0.82.1"_s);  // malformed: never answers
    const qint64 third = idle(u"PC03"_s, u" 127.0.0.83 "_s);
    const qint64 fourth = idle(u"PC04"_s, u"127.0.0.84"_s);

    EXPECT_EQ(QuickStart(f.operations, f.cafe.db(), f.inputs()), third);

    EXPECT_EQ(f.station(third)[u"STATUS"_s].toString(), StationStatus::STARTED);
    EXPECT_EQ(f.station(third)[u"START"_s].toString(), f.when(0));
    EXPECT_TRUE(f.station(fourth)[u"START"_s].isNull());
    ASSERT_EQ(f.sender.sent.size(), 1);
    EXPECT_EQ(f.sender.sent[0].ip.trimmed(), u"127.0.0.83"_s);
    EXPECT_EQ(f.sender.sent[0].datagram, QByteArray("START30"));
}

TEST_F(QuickStartTest, NothingQualifiesNothingChanges)
{
    // Whether or not the loopback answers here, none of these can be started.
    inUse(u"PC01"_s, u"127.0.0.81"_s);
    inUse(u"PC02"_s, u"127.0.0.82"_s);
    const qint64 unnamed = idle(u"New Host"_s, u"N/A"_s);
    const qint64 blank = idle(u"PC03"_s, QString());
    const QList<QVariantMap> before = f.rowsOf(u"SELECT * FROM PC ORDER BY PCID"_s, {});

    EXPECT_EQ(QuickStart(f.operations, f.cafe.db(), f.inputs()), std::nullopt);

    EXPECT_EQ(f.rowsOf(u"SELECT * FROM PC ORDER BY PCID"_s, {}), before);
    EXPECT_TRUE(f.sender.sent.isEmpty());
    EXPECT_TRUE(f.station(unnamed)[u"START"_s].isNull());
    EXPECT_TRUE(f.station(blank)[u"START"_s].isNull());
}

} // namespace
