#include "client/stationoptions.h"
#include "client/stationprogram.h"

#include <QApplication>

#include <cstdio>

using namespace kuvclient;

int main(int argc, char **argv)
{
    const QString version = QStringLiteral("%1.%2.%3").arg(KUV_VERSION_MAJOR).arg(KUV_VERSION_MINOR).arg(KUV_VERSION_PATCH);
    if (const auto answered = answerStandardOptions(argumentsOf(argc, argv),
                                                    StationOptions::commandLine(version)))
        return *answered;
    // Without any display the station still runs (commands, countdown); it never fails
    // for lack of one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("client"));
    QApplication::setApplicationVersion(version);
    // The lock screen hides while the station is in use; that must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    const StationOptions::Parsed parsed = StationOptions::parse(QApplication::arguments());
    if (!parsed.options) {
        std::fprintf(stderr, "client: %s\nusage: client [--home DIR] [--bind ADDR] "
                             "[--server ADDR] [--key-file FILE] [--customer-user NAME] [--dry-run]\n",
                     qPrintable(parsed.error));
        return 2;
    }
    StationProgram program(*parsed.options);
    switch (program.start()) {
    case StationProgram::StartResult::AlreadyRunning:
        return 0;
    case StationProgram::StartResult::NoKey:
        // Running unsigned instead would obey anyone: the station does not start.
        return 2;
    case StationProgram::StartResult::Started:
        break;
    }
    return QApplication::exec();
}
