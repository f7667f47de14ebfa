#include "server/core/serveroptions.h"

#include "common/programfolder.h"

namespace kuv {

ServerOptions parseServerOptions(const QStringList &arguments)
{
    ServerOptions options;
    options.programFolder = programFolder(arguments);
    if (arguments.contains(QStringLiteral("--headless")))
        options.display = DisplayMode::Headless;
    return options;
}

} // namespace kuv
