/*
 * Covers two sides of one command line: parseServerOptions() picks out the choices the server acts
 * on, and serverCommandLine() describes the accepted arguments and holds the usage text. Parsing
 * does not report arguments it does not know. The two functions share no table, so an option's
 * name has to agree between them.
 */
#include "server/core/serveroptions.h"

#include "common/programfolder.h"

namespace kuv {

ServerOptions parseServerOptions(const QStringList &arguments)
{
    ServerOptions options;
    options.programFolder = programFolder(arguments);
    // Position does not matter; without the flag the display keeps its default, Windows.
    if (arguments.contains(QStringLiteral("--headless")))
        options.display = DisplayMode::Headless;
    return options;
}

CommandLineShape serverCommandLine(const QString &version)
{
    CommandLineShape shape;
    shape.program = QStringLiteral("kuv");
    shape.version = version;
    shape.usage = QStringLiteral(
        "usage: kuv [--home DIR] [--headless]\n"
        "       kuv [--home DIR] --station-key\n"
        "       kuv --make-tickets N --minutes M --price P [--expires YYYY-MM-DD] --home DIR\n"
        "       kuv --help | --version\n"
        "The café server. Without --headless it hands over to kuvconsole, the server with its\n"
        "windows.\n"
        "  --home DIR       the program folder (var.ini, the café database); default: env\n"
        "                   KUV_HOME, else the folder of kuv itself\n"
        "  --headless       no window: messages and the activity log go to standard error\n"
        "  --station-key    print the café key for the stations' set-up and end\n"
        "  --make-tickets N sell N prepaid tickets of --minutes M at --price P each\n"
        "                   (valid until --expires), print them and end\n"
        "  --help           this text\n"
        "  --version        the program's version\n");
    // Names under flags stand alone, those under valued are followed by a value. A new option
    // needs an entry in one of the lists as well as its line in the usage text.
    shape.flags = {QStringLiteral("--headless"), QStringLiteral("--station-key")};
    shape.valued = {QStringLiteral("--home"), QStringLiteral("--make-tickets"),
                    QStringLiteral("--minutes"), QStringLiteral("--price"),
                    QStringLiteral("--expires")};
    shape.takesQtOptions = true;
    return shape;
}

} // namespace kuv
