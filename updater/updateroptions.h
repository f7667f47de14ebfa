#pragma once

#include "common/standardoptions.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace kuvupdater {

// The command line of the station updater:
//
//     kuvupdater --bind ADDR --client PATH [--home DIR] [--server ADDR] [--key-file FILE]
//                [--start-client] [-- ARGUMENTS OF THE STATION PROGRAM]
//
// --client names the station program's executable (the file an update of client.exe
// replaces); --home its folder, where bg.jpg and flash.swf go (default: the executable's
// folder). With --server only that computer is obeyed and files come from it; without, files
// come from whoever sent the command. Addresses are numeric; names are never looked up.
struct UpdaterOptions
{
    enum class ClientStart { OnCommand, AtOnce };

    QHostAddress bindAddress;
    std::optional<QHostAddress> serverAddress;
    // The café key's file: with it, only commands signed with the key are obeyed.
    QString keyFile;
    QString clientProgram;
    QStringList clientArguments;
    QString clientFolder;
    ClientStart clientStart = ClientStart::OnCommand;

    struct Parsed;
    // Reads the arguments (the first is the program).
    static Parsed parse(const QStringList &arguments);

    static QString usage();
    // What the command line may hold, for --help, --version and refusals.
    static CommandLineShape commandLine(const QString &version);
};

struct UpdaterOptions::Parsed
{
    std::optional<UpdaterOptions> options;
    QString error;
};

} // namespace kuvupdater
