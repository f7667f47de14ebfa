// Open mode is asked for only by a server.exe of root's: one a customer planted in a program
// folder the station user can write is ignored.

#include "client/openmodemarker.h"
#include "support/plantedfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <optional>

using namespace kuvclient;

namespace {

using State = OpenModeMarker::State;

struct MarkerCase {
    const char *name;
    std::optional<uid_t> owner; // none: no marker at all
    State expected;
};

class OpenModeMarkerTest : public ::testing::TestWithParam<MarkerCase>
{
};

TEST_P(OpenModeMarkerTest, CountsOnlyAMarkerOfRoots)
{
    const MarkerCase &c = GetParam();
    if (c.owner && *c.owner != ::geteuid() && !PlantedFile::runningAsRoot())
        GTEST_SKIP() << "only a test run as root can make a file of another user's";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    if (c.owner)
        ASSERT_TRUE(PlantedFile::plant(folder.filePath(OpenModeMarker::FILE_NAME), *c.owner));

    EXPECT_EQ(OpenModeMarker::stateIn(folder.path()), c.expected);
    EXPECT_EQ(OpenModeMarker::markedIn(folder.path()), c.expected == State::Marked);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, OpenModeMarkerTest,
    ::testing::Values(MarkerCase{"none", std::nullopt, State::Absent},
                      MarkerCase{"root", uid_t(0), State::Marked},
                      MarkerCase{"customer", PlantedFile::CUSTOMER_USER_ID, State::Ignored}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
