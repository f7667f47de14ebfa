// The station updater's command line: the station program's path, folder and arguments, the
// addresses, and what it refuses.

#include "updater/updateroptions.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace kuvupdater;

using namespace Qt::StringLiterals;

namespace {

TEST(UpdaterOptions, ReadsTheStationProgramAndItsArguments)
{
    // The first entry is the program's own name, as in argv. The "--" ends the updater's options:
    // the second --bind goes to the station program and must not touch bindAddress.
    const UpdaterOptions::Parsed parsed = UpdaterOptions::parse(
        {u"kuvupdater"_s, u"--bind"_s, u"127.0.0.2"_s, u"--server"_s, u"127.0.0.1"_s, u"--client"_s,
         u"/opt/kuv/client"_s, u"--start-client"_s, u"--"_s, u"--dry-run"_s, u"--bind"_s, u"127.0.0.2"_s});
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    const UpdaterOptions &options = *parsed.options;
    EXPECT_EQ(options.bindAddress, QHostAddress(u"127.0.0.2"_s));
    EXPECT_EQ(options.serverAddress, QHostAddress(u"127.0.0.1"_s));
    EXPECT_EQ(options.clientProgram, u"/opt/kuv/client"_s);
    // Without --home the files go beside the station program.
    EXPECT_EQ(options.clientFolder, u"/opt/kuv"_s);
    // The inner parentheses keep the preprocessor from splitting the list at its commas.
    EXPECT_EQ(options.clientArguments, (QStringList{u"--dry-run"_s, u"--bind"_s, u"127.0.0.2"_s}));
    EXPECT_EQ(options.clientStart, UpdaterOptions::ClientStart::AtOnce);
}

TEST(UpdaterOptions, HomeNamesTheStationProgramsFolder)
{
    // Here --home wins over /opt/kuv, the folder of the station program. The call also covers what
    // is left out: no --server gives no address, no "--" gives no arguments, and without
    // --start-client the program waits for a command. A numeric IPv6 address will do for --bind.
    const UpdaterOptions::Parsed parsed = UpdaterOptions::parse(
        {u"kuvupdater"_s, u"--bind"_s, u"::1"_s, u"--client"_s, u"/opt/kuv/client"_s, u"--home"_s, u"/srv/station"_s});
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    EXPECT_EQ(parsed.options->clientFolder, u"/srv/station"_s);
    EXPECT_EQ(parsed.options->serverAddress, std::nullopt);
    EXPECT_TRUE(parsed.options->clientArguments.isEmpty());
    EXPECT_EQ(parsed.options->clientStart, UpdaterOptions::ClientStart::OnCommand);
}

TEST(UpdaterOptions, RefusesWhatItCannotUse)
{
    // Each case breaks one rule and is otherwise complete, so the refusal can only come from the
    // rule it names. Both addresses must be numeric; host names are refused.
    const struct {
        const char *name;
        QStringList arguments;
    } cases[] = {
        {"no bind address", {u"--client"_s, u"/c"_s}},
        {"a name to bind to", {u"--bind"_s, u"station.local"_s, u"--client"_s, u"/c"_s}},
        {"a server name", {u"--bind"_s, u"127.0.0.2"_s, u"--server"_s, u"cafe"_s, u"--client"_s, u"/c"_s}},
        {"no station program", {u"--bind"_s, u"127.0.0.2"_s}},
        {"a stray argument", {u"--bind"_s, u"127.0.0.2"_s, u"--client"_s, u"/c"_s, u"extra"_s}},
        {"an unknown option", {u"--bind"_s, u"127.0.0.2"_s, u"--client"_s, u"/c"_s, u"--fast"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases leave out the program name, which parse() expects first.
        const UpdaterOptions::Parsed parsed = UpdaterOptions::parse(QStringList{u"kuvupdater"_s} + c.arguments);
        EXPECT_FALSE(parsed.options);
        // A refusal must also carry a text that can be shown to the user.
        EXPECT_FALSE(parsed.error.isEmpty());
    }
}

} // namespace
