/*
 * Parses the station updater's command line and describes it for help output and refusals. parse()
 * cuts the arguments at "--", gives the first part to Qt's parser, checks the values and returns
 * either filled options or no options and an error text. commandLine() and usage() repeat the
 * option names by hand, so a new option has to be added in all three places.
 */
#include "updater/updateroptions.h"

#include "common/numericaddress.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace kuvupdater {

using namespace Qt::StringLiterals;

QString UpdaterOptions::usage()
{
    return u"usage: kuvupdater --bind ADDR --client PATH [--home DIR] [--server ADDR] "
           u"[--key-file FILE] [--start-client] [-- ARGUMENTS]"_s;
}

CommandLineShape UpdaterOptions::commandLine(const QString &version)
{
    CommandLineShape shape;
    shape.program = u"kuvupdater"_s;
    shape.version = version;
    shape.usage = usage() + u"\n"
        u"       kuvupdater --help | --version\n"
        u"The station updater: fetches the station program and its screen files when the\n"
        u"server commands it, and can start the station program.\n"
        u"  --bind ADDR      the station's own address (UDP 5167)\n"
        u"  --client PATH    the station program (the file an update replaces)\n"
        u"  --home DIR       the station program's folder; default: the folder of PATH\n"
        u"  --server ADDR    obey only this computer and fetch files from it\n"
        u"  --key-file FILE  obey only commands signed with the café key in FILE\n"
        u"  --start-client   start the station program at once\n"
        u"  -- ARGUMENTS     the station program's own arguments\n"_s;
    shape.flags = {u"--start-client"_s};
    shape.valued = {u"--bind"_s, u"--server"_s, u"--client"_s, u"--home"_s, u"--key-file"_s};
    shape.takesWordsAfterDashes = true;
    return shape;
}

UpdaterOptions::Parsed UpdaterOptions::parse(const QStringList &arguments)
{
    // What follows "--" belongs to the station program.
    const qsizetype split = arguments.indexOf(u"--"_s);
    // Only the first "--" splits. With kuvupdater --bind ADDR --client PATH -- -x 1, split is 5,
    // own holds items 0 to 4, and the station program gets -x and 1.
    const QStringList own = split < 0 ? arguments : arguments.mid(0, split);

    QCommandLineParser parser;
    const QCommandLineOption bind(u"bind"_s, u"The station's own address."_s, u"ADDR"_s);
    const QCommandLineOption server(u"server"_s, u"The café server's address."_s, u"ADDR"_s);
    const QCommandLineOption client(u"client"_s, u"The station program."_s, u"PATH"_s);
    const QCommandLineOption home(u"home"_s, u"The station program's folder."_s, u"DIR"_s);
    const QCommandLineOption keyFile(u"key-file"_s, u"The café key that signs commands."_s, u"FILE"_s);
    const QCommandLineOption startClient(u"start-client"_s, u"Start the station program now."_s);
    parser.addOptions({bind, server, client, home, keyFile, startClient});
    // parse() reports an unknown option or a missing value by returning false, whereas process()
    // would end the program itself.
    if (!parser.parse(own))
        return {std::nullopt, parser.errorText()};
    if (!parser.positionalArguments().isEmpty())
        return {std::nullopt, u"unexpected argument: "_s + parser.positionalArguments().first()};

    UpdaterOptions options;
    // A missing --bind has no test of its own: value() is then empty and goes through the same
    // numeric check.
    const auto bound = numericAddress(parser.value(bind));
    if (!bound)
        return {std::nullopt, u"--bind needs a numeric address: "_s + parser.value(bind)};
    options.bindAddress = *bound;
    if (parser.isSet(server)) {
        options.serverAddress = numericAddress(parser.value(server));
        // A bad address has to be refused here, because an empty serverAddress means that commands
        // from any sender are accepted.
        if (!options.serverAddress)
            return {std::nullopt, u"--server needs a numeric address: "_s + parser.value(server)};
    }
    options.keyFile = parser.value(keyFile);
    if (parser.value(client).isEmpty())
        return {std::nullopt, u"--client names the station program"_s};
    // Made absolute so that a later change of working directory cannot move it. Run in /opt with
    // --client bin/client.exe, this gives /opt/bin/client.exe and, without --home, the folder
    // /opt/bin.
    options.clientProgram = QFileInfo(parser.value(client)).absoluteFilePath();
    options.clientFolder = parser.isSet(home) ? QDir(parser.value(home)).absolutePath()
                                              : QFileInfo(options.clientProgram).absolutePath();
    // When "--" is the last argument, mid() yields an empty list and the station program gets no
    // arguments.
    if (split >= 0)
        options.clientArguments = arguments.mid(split + 1);
    options.clientStart = parser.isSet(startClient) ? ClientStart::AtOnce : ClientStart::OnCommand;
    return {options, QString()};
}

} // namespace kuvupdater
