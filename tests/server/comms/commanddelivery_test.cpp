// Numbered delivery: the resend schedule on a hand-moved clock, the acknowledgement that
// ends it, a newer lifecycle command that drops an older one, and the station given up.

#include "common/protocolnumberedcommand.h"
#include "server/comms/commanddelivery.h"
#include "support/manualclock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QDateTime START_OF_TEST(QDate(2026, 12, 13), QTime(10, 0, 0));
const QString PC01 = u"127.0.0.21"_s;
const QString PC02 = u"127.0.0.22"_s;

struct Sent {
    QString ip;
    NumberedCommand command;
};

class CommandDeliveryTest : public ::testing::Test
{
protected:
    CommandDeliveryTest()
        : clock(START_OF_TEST)
        , delivery(clock, [this](const QString &ip, const QByteArray &text) {
            const std::optional<NumberedCommand> numbered = NumberedCommand::parse(text);
            EXPECT_TRUE(numbered) << text.toStdString();
            sent.append({ip, numbered.value_or(NumberedCommand{})});
            return true;
        })
    {
        delivery.noteAcknowledging(PC01);
        delivery.noteAcknowledging(PC02);
    }

    // Moves the clock to `ms` after the start and lets the delivery do what is due.
    void at(qint64 ms)
    {
        clock.setNow(START_OF_TEST.addMSecs(ms));
        delivery.resendDue();
    }

    QList<QByteArray> commandsTo(const QString &ip) const
    {
        QList<QByteArray> commands;
        for (const Sent &s : sent) {
            if (s.ip == ip)
                commands.append(s.command.command);
        }
        return commands;
    }

    ManualClock clock;
    QList<Sent> sent;
    CommandDelivery delivery;
};

TEST_F(CommandDeliveryTest, UnansweredCommandIsSentAgainOneTwoFourEightAndFifteenSecondsApart)
{
    QSignalSpy unreachable(&delivery, &CommandDelivery::unreachable);
    delivery.send(PC01, "LOCK");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].command.number, START_OF_TEST.toMSecsSinceEpoch())
        << "numbers start at the server's clock";

    // Each moment, and the sends counted once it has passed.
    const struct {
        qint64 ms;
        qsizetype sends;
    } steps[] = {{999, 1},   {1000, 2},   {2999, 2},   {3000, 3},   {6999, 3},
                 {7000, 4},  {14999, 4},  {15000, 5},  {29999, 5},  {30000, 6}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.ms);
        at(step.ms);
        EXPECT_EQ(sent.size(), step.sends);
        EXPECT_TRUE(delivery.hasPending(PC01));
    }
    for (const Sent &s : sent)
        EXPECT_EQ(s.command, sent[0].command) << "a resend is the same command, same number";
    EXPECT_EQ(unreachable.size(), 0);

    at(30000 + CommandDelivery::LAST_ANSWER_WAIT_MS);
    ASSERT_EQ(unreachable.size(), 1);
    EXPECT_EQ(unreachable[0][0].toString(), PC01);
    EXPECT_FALSE(delivery.hasPending(PC01));
    at(120000);
    EXPECT_EQ(sent.size(), 6) << "a given-up command is never sent again";
    EXPECT_EQ(unreachable.size(), 1);
}

TEST_F(CommandDeliveryTest, AcknowledgementOfItsNumberFromItsStationEndsTheResends)
{
    delivery.send(PC01, "START30");
    const qint64 number = sent[0].command.number;
    at(1000);
    ASSERT_EQ(sent.size(), 2);

    EXPECT_FALSE(delivery.acknowledge(PC01, number + 1)) << "another number";
    EXPECT_FALSE(delivery.acknowledge(PC02, number)) << "another station";
    EXPECT_TRUE(delivery.hasPending(PC01));
    EXPECT_TRUE(delivery.acknowledge(u" 127.0.0.21 "_s, number));
    EXPECT_FALSE(delivery.hasPending(PC01));
    EXPECT_FALSE(delivery.acknowledge(PC01, number)) << "delivered once";

    at(60000);
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(CommandDeliveryTest, NumbersRiseWithEveryCommand)
{
    delivery.send(PC01, "REFRESH");
    delivery.send(PC02, "REFRESH");
    delivery.send(PC01, "PROGLISTRUNNING");
    ASSERT_EQ(sent.size(), 3);
    EXPECT_LT(sent[0].command.number, sent[1].command.number);
    EXPECT_LT(sent[1].command.number, sent[2].command.number);
}

struct SupersedeCase {
    const char *name;
    QByteArray older;
    QString newerTo;
    QByteArray newer;
    bool olderStillSent;
};

const SupersedeCase SUPERSEDE_CASES[] = {
    {"StartDropsLock", "LOCK", PC01, "START30", false},
    {"LockDropsStart", "START30", PC01, "LOCK", false},
    {"ResumeDropsLock", "LOCK", PC01, "RESUME25,WHOmaria", false},
    {"FreezeDropsLoginEnable", "LOGINENABLE", PC01, "FREEZEALLWINDOW", false},
    {"ShutdownDropsUnfreeze", "UNFREEZEALLWINDOW", PC01, "SHUTDOWN", false},
    {"RestartDropsStart", "START30", PC01, "RESTART", false},
    {"OtherStationKeepsItsLock", "LOCK", PC02, "START30", true},
    {"SettingLeavesTheLock", "LOCK", PC01, "PROXYENABLE", true},
    {"LockLeavesTheProgramList", "ADDPROGGames,/opt/games,tux", PC01, "LOCK", true},
};

class Supersede : public CommandDeliveryTest, public ::testing::WithParamInterface<SupersedeCase>
{
};

TEST_P(Supersede, NewerLifecycleCommandDropsTheOlderOneWaitingAtTheSameStation)
{
    const SupersedeCase &c = GetParam();
    delivery.send(PC01, c.older);
    at(500);
    delivery.send(c.newerTo, c.newer);
    at(1000);
    at(3000);

    const qsizetype olderSends = commandsTo(PC01).count(c.older);
    EXPECT_EQ(olderSends, c.olderStillSent ? 3 : 1);
    EXPECT_EQ(commandsTo(c.newerTo).count(c.newer), 2) << "the newer one is sent and resent";
}

INSTANTIATE_TEST_SUITE_P(CommandDelivery, Supersede, ::testing::ValuesIn(SUPERSEDE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CommandDeliveryTest, OnlyStationsThatReportedAreDeliveredNumbered)
{
    EXPECT_TRUE(delivery.acknowledges(u"127.0.0.21 "_s));
    EXPECT_FALSE(delivery.acknowledges(u"127.0.0.23"_s));
}

} // namespace

struct SettleCase {
    const char *name;
    std::function<void(qint64 number)> then;
    QList<bool> settledAnswered; // one entry per `settled` of the command's number
    int sends;                   // of the command: the first and its resends
};

// Whoever waits for a command (a walk over the stations) hears once how it ended: answered,
// given up after the last resend, dropped for a newer lifecycle command; a cancelled one is
// sent no more and settles nothing.
TEST_F(CommandDeliveryTest, ACommandSettlesOnceAnsweredGivenUpOrDroppedAndACancelledOneGoesNoMore)
{
    constexpr qint64 PAST_THE_LAST_RESEND_MS = 60000;
    const SettleCase cases[] = {
        {"answered", [this](qint64 n) { delivery.acknowledge(PC01, n); }, {true}, 1},
        {"answered twice", [this](qint64 n) {
             delivery.acknowledge(PC01, n);
             delivery.acknowledge(PC01, n);
         }, {true}, 1},
        {"given up", [this](qint64) {
             for (qint64 ms = 1000; ms <= PAST_THE_LAST_RESEND_MS; ms += 1000)
                 at(ms);
         }, {false}, 1 + int(CommandDelivery::RESEND_WAITS_MS.size())},
        {"dropped for a newer lock", [this](qint64) { delivery.send(PC01, "LOCK"); },
         {false}, 1},
        {"cancelled", [this](qint64 n) {
             delivery.cancel(n);
             at(PAST_THE_LAST_RESEND_MS);
         }, {}, 1},
    };
    for (const SettleCase &c : cases) {
        SCOPED_TRACE(c.name);
        delivery.noteAcknowledging(PC01);
        clock.setNow(START_OF_TEST);
        sent.clear();
        qint64 number = 0;
        QList<bool> settled;
        const QMetaObject::Connection watch = QObject::connect(
            &delivery, &CommandDelivery::settled, [&](const QString &ip, qint64 n, bool answered) {
                if (n == number) {
                    EXPECT_EQ(ip, PC01);
                    settled.append(answered);
                }
            });
        ASSERT_TRUE(delivery.send(PC01, "FREEZEALLWINDOW", &number));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.front().command.number, number);

        c.then(number);

        EXPECT_EQ(settled, c.settledAnswered);
        EXPECT_EQ(commandsTo(PC01).count("FREEZEALLWINDOW"), c.sends);
        QObject::disconnect(watch);
        // What the case left waiting (the newer lock) goes before the next.
        at(PAST_THE_LAST_RESEND_MS * 2);
        at(PAST_THE_LAST_RESEND_MS * 3);
    }
}
