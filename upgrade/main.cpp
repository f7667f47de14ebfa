/*
 * Turns the command line into one of four modes and ends with an exit status for scripts. Standard
 * options are answered first, then chooseMode() reads the raw arguments, because a run with the
 * window is handed to another program before any application object exists. The other modes create
 * a QCoreApplication and parse the arguments again with the same options. Creating makes the
 * database, then the café key, then the web certificate, and stops at the first that fails;
 * running takes a lock on the program folder before it upgrades.
 */
#include "common/cafekey.h"
#include "common/clock.h"
#include "common/ctlreg.h"
#include "common/programfolder.h"
#include "common/programhandover.h"
#include "common/singleinstance.h"
#include "common/standardoptions.h"
#include "server/core/webcertificate.h"
#include "upgrade/cafecreator.h"
#include "upgrade/headlessupgrade.h"
#include "upgrade/upgradecommandline.h"
#include "upgrade/upgradeexitcode.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <unistd.h>

#include <memory>
#include <optional>

using namespace kuvupgrade;

namespace {

const QString VERSION = QStringLiteral(KUVUPGRADE_VERSION);

// Usage also stands for a command line that cannot be parsed or that contradicts itself.
enum class Mode { Create, Run, Window, Usage };

// Built once in chooseMode() and once in main(), so that both parsers accept the same options. The
// long names also appear in the lists of upgradeCommandLine().
struct Options {
    QCommandLineOption create{QStringLiteral("create"),
                              QStringLiteral("Create a new, empty café database.")};
    QCommandLineOption run{QStringLiteral("run"),
                           QStringLiteral("Upgrade the café database without a window, printing "
                                          "each step.")};
    QCommandLineOption home{QStringLiteral("home"),
                            QStringLiteral("Program folder holding var.ini."),
                            QStringLiteral("DIR")};
    QCommandLineOption adminPassword{
        QStringLiteral("admin-password"),
        QStringLiteral("Password of the admin account (visible to other users in the process "
                       "list: prefer the environment variable %1). Generated and printed when "
                       "neither is given.")
            .arg(QLatin1String(ADMIN_PASSWORD_ENV)),
        QStringLiteral("PASSWORD")};
    QCommandLineOption ratePerHour{
        QStringLiteral("rate-per-hour"),
        QStringLiteral("With --create: the café's default rate per hour (RATEPERHR), charged to "
                       "every station without a rate of its own. Asked for when --create runs "
                       "at a terminal without it; 0 otherwise."),
        QStringLiteral("N")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(QStringLiteral("KUV café database tool. Without an "
                                                        "option and with a display it shows "
                                                        "the upgrade window."));
        parser.addHelpOption();
        parser.addOptions({create, run, home, adminPassword, ratePerHour});
    }
};

// A window can be shown: a display is named and Qt is not told to draw off screen.
bool hasDisplay()
{
    // Only the start is compared, because Qt lets parameters follow the platform's name after a
    // colon.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.startsWith(QLatin1String("offscreen"))
        || platform.startsWith(QLatin1String("minimal")))
        return false;
    return !qEnvironmentVariable("DISPLAY").isEmpty()
        || !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
}

// Decided before the application object exists, since only the window needs a display.
Mode chooseMode(const QStringList &arguments)
{
    QCommandLineParser parser;
    const Options options;
    options.addTo(parser);
    // parse() only returns false on a bad command line, where process() would print and exit; the
    // message is left to main().
    if (!parser.parse(arguments) || parser.isSet(QStringLiteral("help")))
        return Mode::Usage;
    const bool create = parser.isSet(options.create);
    const bool run = parser.isSet(options.run);
    if (create && run)
        return Mode::Usage;
    if (create)
        return Mode::Create;
    if (run)
        return Mode::Run;
    return hasDisplay() ? Mode::Window : Mode::Usage;
}

// The password from --admin-password, else from KUV_ADMIN_PASSWORD (which, unlike a
// command-line argument, other users cannot read in the process list), else none.
std::optional<QString> adminPasswordOption(const QCommandLineParser &parser,
                                           const QCommandLineOption &option)
{
    // An option given with an empty value still counts as given: the result is an empty password,
    // and the environment is not consulted.
    if (parser.isSet(option))
        return parser.value(option);
    const QString fromEnvironment = qEnvironmentVariable(ADMIN_PASSWORD_ENV);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return std::nullopt;
}

// The default rate per hour: --rate-per-hour, else asked for at a terminal (an empty answer
// keeps 0), else 0.
QString ratePerHourOption(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    // Passed on as typed; of the two sources, only an answer at the terminal goes through
    // ratePerHourValid() here.
    if (parser.isSet(option))
        return parser.value(option);
    // With input from a pipe or a script there is nobody to ask, so the run goes on with 0 instead
    // of waiting.
    if (!isatty(STDIN_FILENO))
        return QStringLiteral("0");
    QTextStream out(stdout);
    QTextStream in(stdin);
    for (;;) {
        out << "Default rate per hour (RATEPERHR) [0]: " << Qt::flush;
        // At the end of input readLine() gives a null string, which counts as an empty answer, so
        // Ctrl+D ends the loop with 0 instead of repeating the question forever.
        const QString answer = in.readLine().trimmed();
        if (answer.isEmpty())
            return QStringLiteral("0");
        if (ratePerHourValid(answer))
            return answer;
        out << "A number from 0 to 32767, like 20 or 25.50." << Qt::endl;
    }
}

int createDatabase(const QCommandLineParser &parser, const Options &options)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString rate = ratePerHourOption(parser, options.ratePerHour);
    const CreateResult result
        = createCafeDatabase(programFolder(QCoreApplication::arguments()),
                             adminPasswordOption(parser, options.adminPassword), rate);
    if (!result.ok) {
        err << result.message << Qt::endl;
        return EXIT_FAILED;
    }
    out << result.message << Qt::endl;
    // Printed before the key and the certificate are made, so a failure there does not keep a
    // generated password from the administrator.
    if (!result.generatedPassword.isEmpty())
        out << "admin password: " << result.generatedPassword << Qt::endl;
    out << "default rate per hour (RATEPERHR): " << rate.trimmed() << Qt::endl;
    // A new café signs what it says to its stations from the start.
    ctlReg registry(ctlReg::defaultFilePath(programFolder(QCoreApplication::arguments())));
    if (!CafeKey::ensureIn(registry, CafeKey::SERVER_KEY_PATH)) {
        err << "cannot keep a café key in " << registry.filePath() << Qt::endl;
        return EXIT_FAILED;
    }
    out << "café key kept in " << registry.filePath() << "; print it for the stations with kuv --station-key"
        << Qt::endl;
    // Browsers reach the new café over HTTPS from the start; the fingerprints let each check it.
    const QString folder = programFolder(QCoreApplication::arguments());
    QString keptError;
    const Result<kuv::WebCertificate> certificate =
        kuv::WebCertificate::ensureIn(folder, QDateTime::currentDateTimeUtc(), nullptr, &keptError);
    // Two failures meet here: no certificate at all, with the reason in certificate.error(), or a
    // usable certificate that could not be stored, with the reason in keptError. Testing the
    // certificate alone would miss the second.
    if (!certificate || !keptError.isEmpty()) {
        err << "cannot keep a web certificate in " << folder << ": "
            << (certificate ? keptError : certificate.error()) << Qt::endl;
        return EXIT_FAILED;
    }
    out << "web certificate kept in " << QDir(folder).filePath(kuv::WebCertificate::CERTIFICATE_FILE)
        << Qt::endl
        << "web certificate SHA-256: " << certificate->fingerprint() << Qt::endl
        << "web authority SHA-256: " << kuv::WebCertificate::fingerprintOf(certificate->authority())
        << Qt::endl;
    return EXIT_OK;
}

int runWithoutWindow(const QString &folder)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Comes before the lock, so that a mistyped folder is refused without a lock being tried
    // there.
    if (!holdsCafe(folder))
        return EXIT_FAILED;
    // Stays in scope until runHeadlessUpgrade() has returned, so the instance spans the whole
    // upgrade.
    SingleInstance instance(folder, PROGRAM_NAME);
    // An error text means that the lock could not be made (status 1); without one, another
    // kuvupgrade holds it (status 3), which a script may want to try again later.
    if (!instance.acquire()) {
        if (!instance.error().isEmpty()) {
            err << "kuvupgrade cannot lock " << instance.error() << Qt::endl;
            return EXIT_FAILED;
        }
        err << "kuvupgrade is already running for " << folder << Qt::endl;
        return EXIT_ALREADY_RUNNING;
    }
    const SystemClock clock;
    return runHeadlessUpgrade(folder, developmentFolder(), clock, out, err);
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = argumentsOf(argc, argv);
    if (const auto answered = answerStandardOptions(arguments, upgradeCommandLine(VERSION)))
        return *answered;
    const Mode mode = chooseMode(arguments);
    // Handled ahead of QCoreApplication, so argv is passed on before Qt can remove arguments that
    // it recognises.
    if (mode == Mode::Window) {
        // The window is a program of its own, so that kuvupgrade loads no widget library.
        return ProgramHandover::handOver(
            WINDOW_PROGRAM_NAME, argv, programFolder(arguments),
            QStringLiteral("kuvupgrade: the upgrade window %1 is not installed (package kuv-console); "
                           "kuvupgrade --run upgrades without a window")
                .arg(WINDOW_PROGRAM_NAME));
    }
    // Must exist before createDatabase() and the run mode, which read
    // QCoreApplication::arguments().
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(PROGRAM_NAME);
    QCoreApplication::setApplicationVersion(VERSION);

    QCommandLineParser parser;
    const Options options;
    options.addTo(parser);
    // process() prints and exits by itself on --help or an unreadable command line. The help text
    // at the end is thus left for --create together with --run, or for neither of them without a
    // display.
    parser.process(*app);

    switch (mode) {
    case Mode::Create:
        return createDatabase(parser, options);
    case Mode::Run:
        return runWithoutWindow(programFolder(QCoreApplication::arguments()));
    // Window has returned above and is listed only so that the switch names each mode.
    case Mode::Window:
    case Mode::Usage:
        break;
    }
    QTextStream(stderr) << parser.helpText();
    return EXIT_USAGE;
}
