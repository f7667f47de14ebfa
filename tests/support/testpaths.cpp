/*
 * Both folders come from the environment if set and not empty there, otherwise from the configured
 * paths.
 */
#include "support/testpaths.h"

QString kuvBinaryDir()
{
    const QString dir = qEnvironmentVariable("KUV_BINARY_DIR");
    return dir.isEmpty() ? QStringLiteral(KUV_CONFIGURED_BINARY_DIR) : dir;
}

QString kuvSourceDir()
{
    const QString dir = qEnvironmentVariable("KUV_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(KUV_CONFIGURED_SOURCE_DIR) : dir;
}
