#pragma once

#include <QString>

// Where the build and the sources of the running tests are. CTest hands both over in the
// environment (KUV_BINARY_DIR, KUV_SOURCE_DIR); run by hand, the folders the tests were
// configured in stand in. Kept out of every test's compile line, so that another clone's
// build finds the tests in the compiler cache.
QString kuvBinaryDir();
QString kuvSourceDir();
