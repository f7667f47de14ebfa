#include "common/passwordhash.h"
#include "support/testfilefilter.h"

#include <gtest/gtest.h>

#ifdef KUV_TEST_CORE_APPLICATION
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif

// Tests run inside a QApplication (offscreen) so that widgets, timers and sockets work
// exactly as they do in the programs; the tests of code that runs without a GUI (common/,
// the café database layer) run inside a QCoreApplication, which shows it needs none. One executable holds the tests of a whole area;
// --kuv-test-file=<path> runs only the tests written in that file (CTest runs each file
// as a test of its own). Hashes made inside the tests take the least work: the tests make
// and check hundreds, and what they check is who gets in, not Argon2's cost.
constexpr int EXIT_ALL_SKIPPED = 77;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string testFile = takeTestFileArgument(argc, argv);
    setPasswordHashCost(PasswordHashCost::Minimal);
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!testFile.empty() && !restrictToTestFile(testFile))
        return 1;
    const int status = RUN_ALL_TESTS();
    // A file whose every test skipped itself (no root, no Xvfb, no PostgreSQL) tells CTest so
    // (SKIP_RETURN_CODE), rather than passing without having tested anything.
    const ::testing::UnitTest &run = *::testing::UnitTest::GetInstance();
    if (status == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0)
        return EXIT_ALL_SKIPPED;
    return status;
}
