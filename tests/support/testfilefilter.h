#pragma once

#include <string>

// Takes "--kuv-test-file=<path>" out of the command line and returns the path (empty when
// absent).
std::string takeTestFileArgument(int &argc, char **argv);

// Narrows the tests about to run to those defined in the source file whose path ends with
// `path`, unless a --gtest_filter names the tests to run. False, with a message, when no test
// comes from that file.
bool restrictToTestFile(const std::string &path);
