// A batch of tickets made while the stations go on: a member's login, whose password is
// checked on the hash workers too, is answered while the batch's PINs are still being hashed,
// not after the last of them; and a batch whose sale fails leaves no sheet of unsold PINs.

#include "server/comms/requesthandler.h"
#include "server/comms/requesthandlerqueue.h"
#include "server/comms/server/server.h"
#include "server/people/administratorsview.h"
#include "server/people/memberrecord.h"
#include "server/stations/stationstatus.h"
#include "server/tickets/ticketbatchjob.h"
#include "support/realhashcost.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpSocket>

#include <optional>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString SERVER_IP = u"127.0.0.1"_s;
constexpr int WAIT_MS = 60000;
// Many more PINs than the machine has workers for at once.
constexpr int TICKETS = 40;

class TicketBatchJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(administrators.openEveryone());
        ASSERT_TRUE(listener.StartServer(0, SERVER_IP));
        f.addStation(u"PC05"_s, u"127.0.0.5"_s, {{PcColumn::STATUS, StationStatus::STOP}});
    }

    TicketBatchTerms terms(int count) const
    {
        return {count, 60, 50, QDate(), u"maria"_s, f.clock.now()};
    }

    StationFixture f;
    AdministratorsView administrators{f.cafe.db()};
    RequestHandler handler{f.context, f.operations, administrators.rows()};
    Server listener;
    RequestHandlerQueue queue{listener, handler};
};

TEST_F(TicketBatchJobTest, AMemberLoginIsAnsweredWhileTheBatchIsHashed)
{
    const RealHashCost realCost;
    const std::optional<QVariant> password = MemberTable::storedPassword(u"secret"_s);
    ASSERT_TRUE(password.has_value());
    QString error;
    ASSERT_TRUE(MemberTable::insert(f.cafe.db(), {u"bob"_s, *password, 45, 60}, &error)) << error.toStdString();

    TicketBatchJob job(f.cafe.db(), f.cafe.db(), terms(TICKETS), {});
    int hashed = 0;
    QObject::connect(&job, &TicketBatchJob::progressed, [&](int made, int) { hashed = made; });
    QSignalSpy finished(&job, &TicketBatchJob::finished);
    job.start();

    QTcpSocket station;
    ASSERT_TRUE(station.bind(QHostAddress(u"127.0.0.5"_s), 0));
    station.connectToHost(SERVER_IP, quint16(listener.ServerPort()));
    ASSERT_TRUE(station.waitForConnected(WAIT_MS));
    station.write("LOGINbob,COMPUTERIP127.0.0.5,PASSWORDsecret");
    QSignalSpy replied(&station, &QTcpSocket::readyRead);
    ASSERT_TRUE(replied.wait(WAIT_MS));
    const int hashedAtReply = hashed;

    EXPECT_EQ(station.readAll(), QByteArray("PASSWORDsecret,START45"));
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_LT(hashedAtReply, TICKETS / 2);
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(WAIT_MS));
    EXPECT_TRUE(job.succeeded()) << job.error().toStdString();
    EXPECT_EQ(job.tickets().size(), TICKETS);
}

// The tickets are handed out beside the hashes; whether the sale is committed follows what
// the hand-out said, and a failed one hands back its reason.
TEST_F(TicketBatchJobTest, TheSaleFollowsTheHandOut)
{
    const struct {
        const char *name;
        bool handedOut;
    } cases[] = {{"sheet written", true}, {"sheet not written", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool handedOut = c.handedOut;
        TicketBatchJob job(f.cafe.db(), f.cafe.db(), terms(3), [handedOut](const QList<IssuedTicket> &tickets, QString *why) {
            if (!handedOut)
                *why = u"the disk is full"_s;
            return handedOut && tickets.size() == 3;
        });
        QSignalSpy finished(&job, &TicketBatchJob::finished);
        job.start();
        ASSERT_TRUE(finished.wait(WAIT_MS));
        EXPECT_EQ(job.succeeded(), c.handedOut);
        EXPECT_EQ(job.tickets().size(), c.handedOut ? 3 : 0);
        EXPECT_EQ(job.error(), c.handedOut ? QString() : u"the disk is full"_s);
        EXPECT_FALSE(job.handedOutUnsold());
    }
}

} // namespace
