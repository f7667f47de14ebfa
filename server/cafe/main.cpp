#include "common/clock.h"
#include "common/programfolder.h"
#include "server/cafe/cafecore.h"
#include "server/cafe/consolehandover.h"
#include "server/core/activitylogecho.h"
#include "server/core/headlessconsole.h"
#include "server/core/headlessprompter.h"
#include "server/core/serveroptions.h"
#include "server/core/stationkeycommand.h"
#include "server/core/terminationsignals.h"
#include "server/tickets/ticketcommand.h"

#include <QGuiApplication>
#include <QTextStream>

using namespace kuv;

int main(int argc, char **argv)
{
    const QStringList arguments = argumentsOf(argc, argv);
    if (const auto answered = answerStandardOptions(arguments, serverCommandLine(QStringLiteral(KUV_VERSION))))
        return *answered;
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
    if (!arguments.contains(QStringLiteral("--headless")))
        return ConsoleHandover::handOver(argv);

    // No screen and no widget: the report PDFs the web serves still lay out text, which
    // takes the font database of a GUI application, on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kuv"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    HeadlessPrompter prompter;
    SystemClock clock;
    CafeCore cafe(parseServerOptions(QGuiApplication::arguments()), prompter, clock);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &cafe,
                     &CafeCore::ShutDown);
    // The activity log also goes to standard error.
    const ActivityLogEcho logEcho(*cafe.context().log, stderr);
    if (const auto exitStatus = cafe.start())
        return *exitStatus;
    HeadlessConsole::announceStarted(cafe.context().programFolder);
    return app.exec();
}
