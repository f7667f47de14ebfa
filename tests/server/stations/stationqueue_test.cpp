// The order of operations on stations held by a job: what waits, what runs at once, and in
// which order the waiting work runs once the job lets go.

#include "server/stations/stationqueue.h"

#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

struct Fixture {
    StationQueue queue;
    QStringList ran;

    // Queues `name` on `stations`, or carries it out at once as the station service does.
    void operate(const QString &name, const QList<qint64> &stations,
                 const std::function<void()> &also = {})
    {
        const auto work = [this, name, also] {
            ran.append(name);
            if (also)
                also();
        };
        if (!queue.queueIfBusy(stations, work))
            work();
    }
};

TEST(StationQueue, AFreeStationsOperationRunsAtOnceAHeldOnesWaitsForTheRelease)
{
    Fixture f;
    f.queue.hold({1, 2});
    f.operate(u"stop 2"_s, {2});
    f.operate(u"start 3"_s, {3});
    f.operate(u"pause 1"_s, {1});
    EXPECT_EQ(f.ran, QStringList{u"start 3"_s});
    EXPECT_TRUE(f.queue.busy(2));
    EXPECT_FALSE(f.queue.busy(3));

    f.queue.release({1, 2});

    EXPECT_EQ(f.ran, (QStringList{u"start 3"_s, u"stop 2"_s, u"pause 1"_s}));
    EXPECT_EQ(f.queue.waiting(), 0);
    EXPECT_FALSE(f.queue.busy(1));
}

// Work that waits for a held station keeps the later work on its other station waiting
// too, and work that holds its stations again (a transfer that waited) keeps what follows
// on them waiting until its own release.
TEST(StationQueue, NothingOvertakesWorkThatCameBeforeItOnTheSameStation)
{
    Fixture f;
    f.queue.hold({1});
    f.operate(u"transfer 1 to 2"_s, {1, 2}, [&] { f.queue.hold({1, 2}); });
    f.operate(u"stop 2"_s, {2});
    f.operate(u"start 4"_s, {4});
    EXPECT_EQ(f.ran, QStringList{u"start 4"_s});

    f.queue.release({1});
    EXPECT_EQ(f.ran, (QStringList{u"start 4"_s, u"transfer 1 to 2"_s}));
    EXPECT_TRUE(f.queue.busy(2));

    f.queue.release({1, 2});
    EXPECT_EQ(f.ran, (QStringList{u"start 4"_s, u"transfer 1 to 2"_s, u"stop 2"_s}));
}

TEST(StationQueue, AStationHeldTwiceIsFreeAfterBothReleases)
{
    Fixture f;
    f.queue.hold({7});
    f.queue.hold({7});
    f.operate(u"stop 7"_s, {7});

    f.queue.release({7});
    EXPECT_TRUE(f.ran.isEmpty());
    f.queue.release({7});
    EXPECT_EQ(f.ran, QStringList{u"stop 7"_s});
}

} // namespace
