/*
 * Runs argument lists, program name first, through StationOptions::parse and checks the result,
 * which holds either the options or an error text. Accepted options are also turned back into an
 * argument list with arguments(), so reading and writing the command line are held to the same
 * form. A separate test gives the full list to the standard option check, and the refused lists
 * share one parameterised test.
 */
#include "client/stationoptions.h"
#include "common/standardoptions.h"
#include "support/environmentguard.h"

#include <gtest/gtest.h>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

TEST(StationOptions, ReadsEveryOption)
{
    const auto parsed = StationOptions::parse({u"client"_s, u"--home"_s, u"/srv/station"_s, u"--bind"_s,
                                               u"127.0.0.2"_s, u"--server"_s, u"127.0.0.1"_s, u"--customer-user"_s,
                                               u"station"_s, u"--dry-run"_s});
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    EXPECT_EQ(parsed.options->programFolder, u"/srv/station"_s);
    EXPECT_EQ(parsed.options->bindAddress, QHostAddress(u"127.0.0.2"_s));
    ASSERT_TRUE(parsed.options->serverAddress);
    EXPECT_EQ(*parsed.options->serverAddress, QHostAddress(u"127.0.0.1"_s));
    EXPECT_EQ(parsed.options->actions, StationOptions::Actions::DryRun);
    EXPECT_EQ(parsed.options->customerUser, u"station"_s);
    // The list comes back without the program name and is compared in order, so a change in the
    // order arguments() writes its options fails here too.
    EXPECT_EQ(parsed.options->arguments(),
              (QStringList{u"--home"_s, u"/srv/station"_s, u"--bind"_s, u"127.0.0.2"_s, u"--server"_s,
                           u"127.0.0.1"_s, u"--customer-user"_s, u"station"_s, u"--dry-run"_s}));
}

// The first check at start, before any window, takes every option the station's session
// passes: an option it did not know would end the program at every start.
TEST(StationOptions, TheCommandLineCheckTakesEveryOptionTheParserReads)
{
    const QStringList arguments{u"client"_s, u"--home"_s, u"/srv/station"_s, u"--bind"_s, u"127.0.0.2"_s,
                                u"--server"_s, u"127.0.0.1"_s, u"--key-file"_s, u"/srv/key"_s,
                                u"--customer-user"_s, u"station"_s, u"--dry-run"_s};
    EXPECT_EQ(answerStandardOptions(arguments, StationOptions::commandLine(u"1"_s)), std::nullopt);
}

TEST(StationOptions, DefaultsAreAnyAddressNoServerAndRealActions)
{
    // With no --home given, the program folder is taken from KUV_HOME, so the test sets it itself
    // and does not depend on the machine's environment.
    EnvironmentGuard home("KUV_HOME", "/srv/kuv-home");
    const auto parsed = StationOptions::parse({u"client"_s});
    ASSERT_TRUE(parsed.options);
    EXPECT_TRUE(parsed.options->bindAddress.isNull());
    EXPECT_FALSE(parsed.options->serverAddress);
    EXPECT_EQ(parsed.options->actions, StationOptions::Actions::Real);
    EXPECT_EQ(parsed.options->programFolder, u"/srv/kuv-home"_s);
    // The folder found through the environment is written out as an explicit --home, while an
    // unset address or server and real actions add nothing.
    EXPECT_EQ(parsed.options->arguments(), (QStringList{u"--home"_s, u"/srv/kuv-home"_s}));
}

struct BadArguments
{
    QStringList arguments;
    // Only a part of the message is compared, enough to show that the error names the argument at
    // fault.
    const char *errorPart;
};

class StationOptionsRefused : public ::testing::TestWithParam<BadArguments>
{
};

TEST_P(StationOptionsRefused, WithAnError)
{
    const auto parsed = StationOptions::parse(GetParam().arguments);
    EXPECT_FALSE(parsed.options);
    EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(GetParam().errorPart))) << parsed.error.toStdString();
}

// Names are never looked up: a station must not reach DNS.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationOptionsRefused,
    ::testing::Values(BadArguments{{u"client"_s, u"--bind"_s, u"station7.cafe"_s}, "--bind"},
                      BadArguments{{u"client"_s, u"--server"_s, u"localhost"_s}, "--server"},
                      BadArguments{{u"client"_s, u"--frobnicate"_s}, "frobnicate"},
                      BadArguments{{u"client"_s, u"extra"_s}, "extra"},
                      BadArguments{{u"client"_s, u"--bind"_s}, "bind"}));

} // namespace
