// Members in use across branches: two branches (two café databases) sharing one member
// database, on a clock moved by hand: who may take a member, when a branch's hold ends (its
// release, its confirmation finding the member gone, or its silence past the timeout).

#include "server/core/db/sqlrunner.h"
#include "server/stations/memberpresence.h"
#include "support/manualclock.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString MEMBER = u"m1"_s;

class MemberPresenceTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(a.prepare()) << a.prepare().error().toStdString();
        ASSERT_TRUE(a.shared());
    }

    // The member on branch A's station PC01, as a login there leaves it.
    void onStationAtA(bool on)
    {
        ASSERT_TRUE(runStatement(cafeA.db(), u"DELETE FROM PC"_s));
        if (on) {
            ASSERT_TRUE(runStatement(cafeA.db(), u"INSERT INTO PC (PCNO, IP, MEMBER, STATUS) VALUES ('PC01', '127.0.0.2', ?, 'STARTED')"_s,
                                     {MEMBER}));
        }
    }

    TempCafe cafeA;
    TempCafe cafeB;
    TempCafe accounts;
    ManualClock clock{QDateTime(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC)};
    MemberPresence a{cafeA.db(), accounts.db(), clock, u"branch-a"_s};
    MemberPresence b{cafeB.db(), accounts.db(), clock, u"branch-b"_s};
};

struct HoldCase {
    const char *name;
    std::function<void(MemberPresenceTest &)> meanwhile; // after A took the member
    MemberPresence::Take bTakes;
};

class Holds : public MemberPresenceTest, public ::testing::WithParamInterface<HoldCase>
{
};

TEST_P(Holds, AnotherBranchTakesTheMemberOnlyOnceTheHoldHasEnded)
{
    onStationAtA(true);
    ASSERT_EQ(a.take(MEMBER, u"127.0.0.2"_s).value(), MemberPresence::Take::Taken);
    // A branch's own row of a member on none of its stations does not hold it back there.
    ASSERT_EQ(a.take(MEMBER, u"127.0.0.3"_s).value(), MemberPresence::Take::Taken);

    GetParam().meanwhile(*this);

    const Result<MemberPresence::Take> taken = b.take(MEMBER, u"127.0.0.9"_s);
    ASSERT_TRUE(taken) << taken.error().toStdString();
    EXPECT_EQ(*taken, GetParam().bTakes);
}

const HoldCase HOLD_CASES[] = {
    {"held", [](MemberPresenceTest &) {}, MemberPresence::Take::HeldElsewhere},
    {"released at the logout", [](MemberPresenceTest &t) { ASSERT_TRUE(t.a.release(MEMBER)); },
     MemberPresence::Take::Taken},
    {"confirmed through twice the timeout",
     [](MemberPresenceTest &t) {
         for (qint64 s = 0; s < 2 * MemberPresence::TIMEOUT_SECONDS; s += MemberPresence::HEARTBEAT_SECONDS) {
             t.clock.advanceSeconds(MemberPresence::HEARTBEAT_SECONDS);
             ASSERT_TRUE(t.a.confirm());
         }
     },
     MemberPresence::Take::HeldElsewhere},
    {"silent a moment short of the timeout",
     [](MemberPresenceTest &t) { t.clock.advanceSeconds(MemberPresence::TIMEOUT_SECONDS - 1); },
     MemberPresence::Take::HeldElsewhere},
    {"silent past the timeout: the branch is gone",
     [](MemberPresenceTest &t) { t.clock.advanceSeconds(MemberPresence::TIMEOUT_SECONDS + 1); },
     MemberPresence::Take::Taken},
    {"the confirmation finds the member gone",
     [](MemberPresenceTest &t) {
         t.onStationAtA(false);
         ASSERT_TRUE(t.a.confirm());
     },
     MemberPresence::Take::Taken},
};

INSTANTIATE_TEST_SUITE_P(MemberPresence, Holds, ::testing::ValuesIn(HOLD_CASES),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A café whose member database is its own writes nothing and holds nobody.
TEST(MemberPresenceOwnDatabase, IsNotShared)
{
    TempCafe cafe;
    const ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC));
    const MemberPresence own(cafe.db(), cafe.db(), clock, u"branch-a"_s);
    EXPECT_FALSE(own.shared());
    EXPECT_EQ(own.take(MEMBER, u"127.0.0.2"_s).value(), MemberPresence::Take::Taken);
    EXPECT_EQ(own.take(MEMBER, u"127.0.0.3"_s).value(), MemberPresence::Take::Taken);
    EXPECT_FALSE(runQuery(cafe.db(), u"SELECT COUNT(*) FROM MEMBERSINUSE"_s));
}

} // namespace
