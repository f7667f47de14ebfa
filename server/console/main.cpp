#include "common/clock.h"
#include "server/console/messageboxprompter.h"
#include "server/console/serverstartup.h"
#include "server/core/activitylogecho.h"
#include "server/core/headlessconsole.h"
#include "server/core/headlessprompter.h"
#include "server/core/serveroptions.h"
#include "server/core/terminationsignals.h"

#include <QApplication>

#include <memory>

using namespace kuv;

// The server with its console. kuv hands every run but an unattended one over to this
// program; run with --headless it still builds its windows, unseen.
int main(int argc, char **argv)
{
    const QStringList arguments = argumentsOf(argc, argv);
    if (const auto answered = answerStandardOptions(arguments, serverCommandLine(QStringLiteral(KUV_VERSION))))
        return *answered;
    const bool headless = arguments.contains(QStringLiteral("--headless"));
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
