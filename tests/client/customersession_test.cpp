// Which user's processes the station may end between customers: only a person's account
// that is not the station program's own.

#include "client/customersession.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <pwd.h>
#include <unistd.h>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

struct Refused
{
    const char *user;
    const char *why;
};

TEST(CustomerSession, RefusesEveryUserButAPersonsAccount)
{
    const Refused cases[] = {
        {"root", "uid 0 is not a person's account"},
        {"daemon", "is not a person's account"},
        {"nobody", "is not a person's account"},
        {"no-such-user-of-kuv", "no such user"},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.user);
        QString why;
        EXPECT_FALSE(CustomerSession::personUid(QString::fromLatin1(c.user), &why).has_value());
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
        const CustomerSession session{QString::fromLatin1(c.user)};
        EXPECT_FALSE(session.uid().has_value());
        EXPECT_TRUE(session.processes().isEmpty());
        EXPECT_EQ(session.end(), 0);
    }
}

TEST(CustomerSession, RefusesTheStationProgramsOwnUser)
{
    const passwd *self = ::getpwuid(::getuid());
    ASSERT_NE(self, nullptr);
    QString why;
    EXPECT_FALSE(CustomerSession::personUid(QString::fromLocal8Bit(self->pw_name), &why).has_value());
    EXPECT_FALSE(why.isEmpty());
}

TEST(CustomerSession, WithoutAUserEndsNothing)
{
    const CustomerSession none{QString()};
    EXPECT_FALSE(none.uid().has_value());
    EXPECT_TRUE(none.refusal().isEmpty());
    EXPECT_TRUE(none.processes().isEmpty());
    EXPECT_EQ(none.end(), 0);
}

TEST(CustomerSession, TheOwnerIsTheRealUserOfTheProcess)
{
    QProcess child;
    child.start(u"sleep"_s, {u"30"_s});
    ASSERT_TRUE(child.waitForStarted());
    EXPECT_EQ(CustomerSession::ownerOf(child.processId()), std::optional<uint>(::getuid()));
    child.kill();
    child.waitForFinished();
    EXPECT_FALSE(CustomerSession::ownerOf(child.processId()).has_value());
}

} // namespace
