/*
 * Picks one of three ways to run from the arguments: print a station key, run the ticket command,
 * or start the server. The first two return before any QApplication is made. The server path
 * builds a prompter and a clock, hands them to ServerStartup, connects the termination signals and
 * the log echo, and enters the event loop only if run() gives no exit status.
 */
#include "common/clock.h"
#include "common/programfolder.h"
#include "server/core/activitylogecho.h"
#include "server/core/headlessconsole.h"
#include "server/core/headlessprompter.h"
#include "server/core/messageboxprompter.h"
#include "server/core/serverstartup.h"
#include "server/core/stationkeycommand.h"
#include "server/core/terminationsignals.h"
#include "server/tickets/ticketcommand.h"

#include <QApplication>
#include <QTextStream>

#include <memory>

int main(int argc, char **argv)
{
    // Collected by hand, because QCoreApplication::arguments() needs an application object and the
    // kind of object depends on these arguments.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.contains(QStringLiteral("--station-key"))) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return printStationKey(programFolder(arguments), out, err);
    }
    if (TicketCommand::requested(arguments)) {
        // A batch of tickets is made and printed without the server's windows or lock.
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return TicketCommand::run(QCoreApplication::arguments(), SystemClock(), out, err);
    }
    // Settled before QApplication is constructed, since that is when Qt chooses its platform
    // plugin; a platform already set in the environment is kept.
    const bool headless = arguments.contains(QStringLiteral("--headless"));
    // An unattended server has no screen to draw on; its widgets still exist, unseen.
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kuv"));
    QApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<Prompter> prompter;
    if (headless)
        prompter = std::make_unique<HeadlessPrompter>();
    else
        prompter = std::make_unique<MessageBoxPrompter>();
    SystemClock clock;

    ServerStartup startup(parseServerOptions(QApplication::arguments()),
                          ProgramVersion{KUV_VERSION_MAJOR, KUV_VERSION_MINOR, KUV_VERSION_PATCH},
                          *prompter, clock);
    // Connected before run(), so that a signal during start-up already has a receiver.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &startup,
                     &ServerStartup::ShutDown);
    // The activity log also goes to standard error, with or without the console window.
    const ActivityLogEcho logEcho(*startup.context().log, stderr);
    if (const auto exitStatus = startup.run())
        return *exitStatus;
    if (headless)
        HeadlessConsole::announceStarted(startup.context().programFolder);
    return app.exec();
}
