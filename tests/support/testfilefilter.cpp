/*
 * Turns a source file path from the command line into a GoogleTest filter. takeTestFileArgument()
 * cuts the option out of argv before GoogleTest parses it; restrictToTestFile() runs after that
 * parsing, matches the registered suites by source file and joins them into one pattern.
 */
#include "support/testfilefilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

namespace {

constexpr const char TEST_FILE_OPTION[] = "--kuv-test-file=";

bool endsWithPath(const std::string &file, const std::string &path)
{
    if (file == path)
        return true;
    // The slash check keeps whole file names apart: for b.cpp, tests/b.cpp matches but
    // tests/ab.cpp does not.
    return file.size() > path.size() && file.compare(file.size() - path.size(), path.size(), path) == 0
           && file[file.size() - path.size() - 1] == '/';
}

} // namespace

std::string takeTestFileArgument(int &argc, char **argv)
{
    std::string path;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], TEST_FILE_OPTION, std::strlen(TEST_FILE_OPTION)) == 0)
            path = argv[i] + std::strlen(TEST_FILE_OPTION);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // The shortened argv must still end in a null pointer.
    argv[argc] = nullptr;
    return path;
}

bool restrictToTestFile(const std::string &path)
{
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    std::string suitesOfFile;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite &suite = *unit.GetTestSuite(s);
        // A suite is placed by its first test alone, and then runs whole.
        if (suite.total_test_count() > 0 && endsWithPath(suite.GetTestInfo(0)->file(), path))
            suitesOfFile += (suitesOfFile.empty() ? "" : ":") + std::string(suite.name()) + ".*";
    }
    if (suitesOfFile.empty()) {
        std::cerr << "no test is defined in " << path << '\n';
        return false;
    }
    // A filter given on the command line already names what to run.
    if (GTEST_FLAG_GET(filter) == "*")
        GTEST_FLAG_SET(filter, suitesOfFile);
    return true;
}
