// The logins' password checks on their way to the hash workers: one worker's worth at a time
// here, the next chosen (a station that did not just guess wrong first), a hung-up station's
// check never hashed, and the bound on the checks that wait.

#include "server/comms/passwordcheckqueue.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>
#include <semaphore>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

constexpr int WAIT_MS = 5000;

class PasswordCheckQueueTest : public ::testing::Test
{
protected:
    PasswordCheckQueueTest() { checks.setMostRunning(1); }

    ~PasswordCheckQueueTest() override
    {
        gate.release(64);
        EXPECT_TRUE(QTest::qWaitFor([&] { return checks.running() == 0; }, WAIT_MS));
    }

    // A check named `name`: its work notes the name (and waits at the gate when it is told
    // to), its end notes "name done" or "name skipped".
    PasswordCheckPtr check(const QString &name, bool first, bool waitsAtGate = false)
    {
        auto made = std::make_shared<PasswordCheck>();
        made->first = first;
        made->work = [this, name, waitsAtGate] {
            {
                const std::lock_guard lock(hashedMutex);
                hashedNames.append(name);
            }
            if (waitsAtGate)
                gate.acquire();
            return PasswordVerdict{};
        };
        made->done = [this, name](const PasswordVerdict &) { ends.append(name + u" done"_s); };
        made->skipped = [this, name] { ends.append(name + u" skipped"_s); };
        return made;
    }

    QStringList hashed()
    {
        const std::lock_guard lock(hashedMutex);
        return hashedNames;
    }

    bool endsReach(qsizetype count)
    {
        return QTest::qWaitFor([&] { return ends.size() >= count; }, WAIT_MS);
    }

    PasswordCheckQueue checks;
    std::counting_semaphore<64> gate{0};
    std::mutex hashedMutex;
    QStringList hashedNames;
    QStringList ends;
};

struct OrderCase {
    const char *name;
    QList<std::pair<QString, bool>> submitted; // name, first; behind a check at the gate
    QString abandoned;                          // a waiting one whose station hangs up, or none
    QStringList hashedAfterTheGate;
    QStringList ends;
};

TEST_F(PasswordCheckQueueTest, TheNextCheckIsTheOldestFirstOneAndAHungUpOneIsNeverHashed)
{
    const OrderCase cases[] = {
        {"in the order they came", {{u"a"_s, true}, {u"b"_s, true}}, QString(), {u"a"_s, u"b"_s},
         {u"gate done"_s, u"a done"_s, u"b done"_s}},
        {"a guesser goes after the others", {{u"guess"_s, false}, {u"real"_s, true}, {u"guess2"_s, false}},
         QString(), {u"real"_s, u"guess"_s, u"guess2"_s},
         {u"gate done"_s, u"real done"_s, u"guess done"_s, u"guess2 done"_s}},
        {"a hung-up one is skipped unhashed", {{u"gone"_s, true}, {u"fresh"_s, true}}, u"gone"_s,
         {u"fresh"_s}, {u"gone skipped"_s, u"gate done"_s, u"fresh done"_s}},
    };
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        hashedNames.clear();
        checks.submit(check(u"gate"_s, true, true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return hashed() == QStringList{u"gate"_s}; }, WAIT_MS));
        QHash<QString, PasswordCheckPtr> byName;
        for (const auto &[name, first] : c.submitted) {
            byName.insert(name, check(name, first));
            checks.submit(byName.value(name));
        }
        EXPECT_EQ(checks.waiting(), c.submitted.size());
        if (!c.abandoned.isEmpty())
            checks.abandon(byName.value(c.abandoned));

        // The hung-up one is skipped while the gate's check still runs.
        if (!c.abandoned.isEmpty()) {
            ASSERT_TRUE(endsReach(1));
        }
        gate.release();
        ASSERT_TRUE(endsReach(c.ends.size()));

        EXPECT_EQ(hashed(), QStringList{u"gate"_s} + c.hashedAfterTheGate);
        EXPECT_EQ(ends, c.ends);
    }
}

// The check under way when its station hangs up is hashed (that cannot be stopped) but its
// verdict is not used.
TEST_F(PasswordCheckQueueTest, ACheckAbandonedWhileItIsHashedIsSkippedAfterwards)
{
    const PasswordCheckPtr running = check(u"running"_s, true, true);
    checks.submit(running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hashed().size() == 1; }, WAIT_MS));

    checks.abandon(running);
    gate.release();

    ASSERT_TRUE(endsReach(1));
    EXPECT_EQ(ends, QStringList{u"running skipped"_s});
    EXPECT_EQ(checks.hashed(), 1);
}

struct BoundCase {
    const char *name;
    int guessAt; // the one waiting check of a guessing station, -1 for none
    QString dropped;
};

// Past the bound one waiting check goes unchecked: the oldest of a guessing station, or the
// oldest of all when none guessed.
TEST_F(PasswordCheckQueueTest, PastTheBoundTheOldestGuessGoesFirst)
{
    const BoundCase cases[] = {
        {"a guess among them", 1, u"check 1"_s},
        {"none guessed", -1, u"check 0"_s},
    };
    for (const BoundCase &c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        checks.submit(check(u"gate"_s, true, true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return checks.running() == 1 && !hashed().isEmpty(); }, WAIT_MS));
        for (int i = 0; i < PasswordCheckQueue::MOST_WAITING; ++i)
            checks.submit(check(u"check %1"_s.arg(i), i != c.guessAt));
        EXPECT_TRUE(ends.isEmpty());

        checks.submit(check(u"one more"_s, true));

        EXPECT_EQ(checks.waiting(), PasswordCheckQueue::MOST_WAITING);
        ASSERT_TRUE(endsReach(1));
        EXPECT_EQ(ends.front(), c.dropped + u" skipped"_s);
        gate.release();
        ASSERT_TRUE(endsReach(PasswordCheckQueue::MOST_WAITING + 2));
        hashedNames.clear();
    }
}

} // namespace
