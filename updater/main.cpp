/*
 * Takes the updater from its command line to a running event loop: options are parsed, the updater
 * is given its program runner and, when a key file is named, its key, and only then is the command
 * socket bound. Unusable options or an unreadable key end the process with code 2, a socket that
 * cannot be bound with code 1.
 */
#include "common/cafekey.h"
#include "updater/clientprogramrunner.h"
#include "updater/stationupdater.h"
#include "updater/updateroptions.h"

#include <QCoreApplication>

#include <cstdio>

using namespace kuvupdater;

int main(int argc, char **argv)
{
    if (const auto answered = answerStandardOptions(argumentsOf(argc, argv),
                                                    UpdaterOptions::commandLine(QStringLiteral(KUV_VERSION))))
        return *answered;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kuvupdater"));

    const UpdaterOptions::Parsed parsed = UpdaterOptions::parse(QCoreApplication::arguments());
    if (!parsed.options) {
        std::fprintf(stderr, "kuvupdater: %s\n%s\n", qPrintable(parsed.error),
                     qPrintable(UpdaterOptions::usage()));
        return 2;
    }
    const UpdaterOptions &options = *parsed.options;
    ClientProgramRunner client(options.clientProgram, options.clientArguments);
    // The updater keeps a reference to client, so client is declared first and outlives it.
    StationUpdater updater(options, client);
    if (!options.keyFile.isEmpty()) {
        QString why;
        const std::optional<CafeKey> key = CafeKey::fromFile(options.keyFile, &why);
        if (!key) {
            // Obeying unsigned commands instead would let anyone replace the station program.
            std::fprintf(stderr, "kuvupdater: cannot read the café key: %s\n", qPrintable(why));
            return 2;
        }
        // The key is set before listen(), so no command can arrive while signatures are still
        // unchecked.
        updater.requireSignatures(*key);
    }
    QString error;
    if (!updater.listen(&error)) {
        std::fprintf(stderr, "kuvupdater: cannot listen on %s: %s\n",
                     qPrintable(options.bindAddress.toString()), qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "kuvupdater: listening on %s\n", qPrintable(options.bindAddress.toString()));
    if (options.clientStart == UpdaterOptions::ClientStart::AtOnce)
        client.start();
    return QCoreApplication::exec();
}
