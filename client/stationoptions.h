#pragma once

#include "common/standardoptions.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace kuvclient {

// The command line of the station program:
//
//     client [--home DIR] [--bind ADDR] [--server ADDR] [--key-file FILE] [--customer-user NAME]
//            [--dry-run]
//
// Addresses are numeric (IPv4 or IPv6); names are not looked up.
struct StationOptions
{
    enum class Actions { Real, DryRun };

    QString programFolder;
    // The station's own address for its command socket and requests; null: any.
    QHostAddress bindAddress;
    // The café server; when given, commands from other computers are ignored.
    std::optional<QHostAddress> serverAddress;
    // The café key's file; empty: the key in the registry store, if any.
    QString keyFile;
    // The user the customers' sessions run as: between two customers every process of it
    // ends. Empty: none (only the customer's window programs end, of the station's own user).
    QString customerUser;
    Actions actions = Actions::Real;

    // The arguments that start the program the same way again (for the autostart entry).
    QStringList arguments() const;

    struct Parsed;
    // Reads the arguments (the first is the program). Anything it cannot read gives an error
    // text for standard error.
    static Parsed parse(const QStringList &arguments);
    // What the command line may hold, for --help, --version and refusals.
    static CommandLineShape commandLine(const QString &version);
};

struct StationOptions::Parsed
{
    std::optional<StationOptions> options;
    QString error;
};

} // namespace kuvclient
