/*
 * Checks the text form of four kinds of station datagram in both directions: a value must build
 * one exact byte string, that string must parse back to an equal value, and a damaged string must
 * give no value at all. Two of them nest: a numbered command carries a plain command as its text,
 * and a resume command is first read as a general command whose argument then goes to the resume
 * parser. The tests share no state and can run in any order.
 */
#include "common/protocolcommand.h"
#include "common/protocolnumberedcommand.h"
#include "common/protocolresume.h"
#include "common/protocolstatereport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Shows = StationStateReport::Shows;
using Refusal = StationStateReport::Refusal;

TEST(StationStateReport, buildsAndReadsBack)
{
    // No minutes and zero minutes must stay apart: the first builds a bare LEFT, the second LEFT0.
    // WHO is the last field, so a name may hold a comma itself and "a,b" comes back whole.
    const QList<std::pair<StationStateReport, QByteArray>> cases{
        {{Shows::InUse, 1740, 1767552000000, Refusal::None, false, false, u"maria"_s},
         "STATESHOWSINUSE,LEFT1740,CLOCK1767552000000,REFUSED,STARTING0,LOGOUT0,WHOmaria"},
        {{Shows::Locked, std::nullopt, 5, Refusal::Clock, true, false, QString()},
         "STATESHOWSLOCKED,LEFT,CLOCK5,REFUSEDCLOCK,STARTING1,LOGOUT0,WHO"},
        {{Shows::Locked, std::nullopt, 6, Refusal::None, false, true, QString()},
         "STATESHOWSLOCKED,LEFT,CLOCK6,REFUSED,STARTING0,LOGOUT1,WHO"},
        {{Shows::Frozen, 0, 7, Refusal::WrongKey, false, false, u"a,b"_s},
         "STATESHOWSFROZEN,LEFT0,CLOCK7,REFUSEDWRONGKEY,STARTING0,LOGOUT0,WHOa,b"},
    };
    for (const auto &[report, bytes] : cases) {
        EXPECT_EQ(report.build(), bytes);
        EXPECT_EQ(StationStateReport::parse(bytes), report) << bytes.constData();
    }
}

TEST(StationStateReport, refusesMalformedReports)
{
    // One bad field voids the whole report rather than falling back to a default. LEFT may be
    // empty, as the rows above show, but CLOCK may not, and a flag is 0 or 1 and nothing else.
    for (const QByteArray bytes : {
             QByteArray("STATESHOWSINUSE,LEFT1,CLOCK1,REFUSED,STARTING0,LOGOUT0"),    // no WHO
             QByteArray("STATESHOWSINUSE,LEFT1,CLOCK1,REFUSED,STARTING0,WHO"),        // no LOGOUT
             QByteArray("STATESHOWSOPEN,LEFT1,CLOCK1,REFUSED,STARTING0,LOGOUT0,WHO"), // unknown shows
             QByteArray("STATESHOWSINUSE,LEFT-1,CLOCK1,REFUSED,STARTING0,LOGOUT0,WHO"), // a sign
             QByteArray("STATESHOWSINUSE,LEFT1,CLOCK,REFUSED,STARTING0,LOGOUT0,WHO"), // no clock
             QByteArray("STATESHOWSINUSE,LEFT1,CLOCK1,REFUSEDLATE,STARTING0,LOGOUT0,WHO"),
             QByteArray("STATESHOWSINUSE,LEFT1,CLOCK1,REFUSED,STARTING2,LOGOUT0,WHO"),
             QByteArray("STATESHOWSLOCKED,LEFT1,CLOCK1,REFUSED,STARTING0,LOGOUTyes,WHO"),
             QByteArray("PROGLISTRUNNING,a"),
         })
        EXPECT_FALSE(StationStateReport::parse(bytes)) << bytes.constData();
}

TEST(NumberedCommand, wrapsAndUnwrapsACommand)
{
    const NumberedCommand numbered{1767552000123, "START30"};
    EXPECT_EQ(numbered.build(), QByteArray("KUVCMD 1767552000123\nSTART30"));
    EXPECT_EQ(NumberedCommand::parse(numbered.build()), numbered);
    EXPECT_FALSE(NumberedCommand::parse("START30"));
    EXPECT_FALSE(NumberedCommand::parse("KUVCMD x\nLOCK"));
    // The line break ends the number. Without it "12LOCK" cannot be split into a number and a
    // command.
    EXPECT_FALSE(NumberedCommand::parse("KUVCMD 12LOCK"));
    // An old station reads the numbered datagram as no command at all.
    EXPECT_FALSE(ProtocolCommand::parse(numbered.build()));
}

TEST(CommandAcknowledgement, carriesTheNumber)
{
    EXPECT_EQ((CommandAcknowledgement{42}).build(), QByteArray("ACK42"));
    EXPECT_EQ(CommandAcknowledgement::parse("ACK42"), CommandAcknowledgement{42});
    // The number must be there and run to the end, so "ACK4x" is not taken as 4.
    EXPECT_FALSE(CommandAcknowledgement::parse("ACK"));
    EXPECT_FALSE(CommandAcknowledgement::parse("ACK4x"));
}

TEST(ProtocolResume, namesTheMinutesAndWhoseUsage)
{
    const ProtocolResume member{25, u"maria"_s};
    EXPECT_EQ(member.build(), QByteArray("RESUME25,WHOmaria"));
    const std::optional<ProtocolCommand> command = ProtocolCommand::parse(member.build());
    ASSERT_TRUE(command);
    EXPECT_EQ(command->id, ProtocolCommand::Id::Resume);
    EXPECT_EQ(ProtocolResume::parseArgument(command->argument), member);
    // WHO must be present even when it names nobody: "9,WHO" gives an empty name, a bare "9" is
    // refused.
    EXPECT_EQ(ProtocolResume::parseArgument(u"9,WHO"_s), (ProtocolResume{9, QString()}));
    EXPECT_FALSE(ProtocolResume::parseArgument(u"9"_s));
    EXPECT_FALSE(ProtocolResume::parseArgument(u"x,WHOa"_s));
}

} // namespace
