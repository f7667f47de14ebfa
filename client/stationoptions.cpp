#include "stationoptions.h"

#include "common/numericaddress.h"
#include "common/programfolder.h"

#include <QCommandLineParser>

namespace kuvclient {

using namespace Qt::StringLiterals;

QStringList StationOptions::arguments() const
{
    QStringList result{u"--home"_s, programFolder};
    if (!bindAddress.isNull())
        result += {u"--bind"_s, bindAddress.toString()};
    if (serverAddress)
        result += {u"--server"_s, serverAddress->toString()};
    if (!keyFile.isEmpty())
        result += {u"--key-file"_s, keyFile};
    if (!customerUser.isEmpty())
        result += {u"--customer-user"_s, customerUser};
    if (actions == Actions::DryRun)
        result += u"--dry-run"_s;
    return result;
}

CommandLineShape StationOptions::commandLine(const QString &version)
{
    CommandLineShape shape;
    shape.program = u"client"_s;
    shape.version = version;
    shape.usage = u"usage: client [--home DIR] [--bind ADDR] [--server ADDR] [--key-file FILE]\n"
        u"              [--customer-user NAME] [--dry-run]\n"
        u"       client --help | --version\n"
        u"The station program: the lock screen, its countdown and the server's commands.\n"
        u"  --home DIR       the program folder; default: env KUV_HOME, else client's own folder\n"
        u"  --bind ADDR      the station's own address (commands on UDP 5163); default: any\n"
        u"  --server ADDR    the café server: commands from any other computer are ignored\n"
        u"  --key-file FILE  the café key (64 hexadecimal digits) that signs messages\n"
        u"  --customer-user NAME\n"
        u"                   the customers' user, whose whole session ends at each lock\n"
        u"  --dry-run        power, name and clock commands are only written to the log\n"_s;
    shape.flags = {u"--dry-run"_s};
    shape.valued = {u"--home"_s, u"--bind"_s, u"--server"_s, u"--key-file"_s, u"--customer-user"_s};
    shape.takesQtOptions = true;
    return shape;
}

StationOptions::Parsed StationOptions::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption home(u"home"_s, u"Program folder."_s, u"DIR"_s);
    const QCommandLineOption bind(u"bind"_s, u"The station's own address."_s, u"ADDR"_s);
    const QCommandLineOption server(u"server"_s, u"The café server's address."_s, u"ADDR"_s);
    const QCommandLineOption keyFile(u"key-file"_s, u"The café key that signs messages."_s, u"FILE"_s);
    const QCommandLineOption customerUser(u"customer-user"_s, u"The customers' user."_s, u"NAME"_s);
    const QCommandLineOption dryRun(u"dry-run"_s, u"Log power, name and clock actions only."_s);
    parser.addOptions({home, bind, server, keyFile, customerUser, dryRun});
    if (!parser.parse(arguments))
        return {std::nullopt, parser.errorText()};
    if (!parser.positionalArguments().isEmpty())
        return {std::nullopt, u"unexpected argument: "_s + parser.positionalArguments().first()};

    StationOptions options;
    options.programFolder = ::programFolder(arguments);
    if (parser.isSet(bind)) {
        const auto address = numericAddress(parser.value(bind));
        if (!address)
            return {std::nullopt, u"--bind needs a numeric address: "_s + parser.value(bind)};
        options.bindAddress = *address;
    }
    if (parser.isSet(server)) {
        options.serverAddress = numericAddress(parser.value(server));
        if (!options.serverAddress)
            return {std::nullopt, u"--server needs a numeric address: "_s + parser.value(server)};
    }
    options.keyFile = parser.value(keyFile);
    options.customerUser = parser.value(customerUser);
    options.actions = parser.isSet(dryRun) ? Actions::DryRun : Actions::Real;
    return {options, QString()};
}

} // namespace kuvclient
