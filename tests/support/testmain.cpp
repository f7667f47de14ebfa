#include "common/passwordhash.h"
#include "support/testfilefilter.h"

#include <QApplication>
#include <gtest/gtest.h>

// Tests run inside a QApplication (offscreen) so that widgets, timers and sockets work
// exactly as they do in the programs. One executable holds the tests of a whole area;
// --kuv-test-file=<path> runs only the tests written in that file (CTest runs each file
// as a test of its own). Hashes made inside the tests take the least work: the tests make
// and check hundreds, and what they check is who gets in, not Argon2's cost.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string testFile = takeTestFileArgument(argc, argv);
    setPasswordHashCost(PasswordHashCost::Minimal);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!testFile.empty() && !restrictToTestFile(testFile))
        return 1;
    return RUN_ALL_TESTS();
}
