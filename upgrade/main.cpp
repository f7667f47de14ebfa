#include "common/programfolder.h"
#include "upgrade/cafecreator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

enum ExitCode { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// The password from --admin-password, else from KUV_ADMIN_PASSWORD (which, unlike a
// command-line argument, other users cannot read in the process list), else none.
std::optional<QString> adminPasswordOption(const QCommandLineParser &parser,
                                           const QCommandLineOption &option)
{
    if (parser.isSet(option))
        return parser.value(option);
    const QString fromEnvironment = qEnvironmentVariable(ADMIN_PASSWORD_ENV);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kuvupgrade"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("KUV café database tool"));
    parser.addHelpOption();
    const QCommandLineOption create(QStringLiteral("create"),
                                    QStringLiteral("Create a new, empty café database."));
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Program folder holding var.ini."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption adminPassword(
        QStringLiteral("admin-password"),
        QStringLiteral("Password of the admin account (visible to other users in the process "
                       "list: prefer the environment variable %1). Generated and printed when "
                       "neither is given.")
            .arg(QLatin1String(ADMIN_PASSWORD_ENV)),
        QStringLiteral("PASSWORD"));
    parser.addOptions({create, home, adminPassword});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.isSet(create)) {
        err << parser.helpText();
        return EXIT_USAGE;
    }

    const CreateResult result = createCafeDatabase(programFolder(QCoreApplication::arguments()),
                                                   adminPasswordOption(parser, adminPassword));
    if (!result.ok) {
        err << result.message << Qt::endl;
        return EXIT_FAILED;
    }
    out << result.message << Qt::endl;
    if (!result.generatedPassword.isEmpty())
        out << "admin password: " << result.generatedPassword << Qt::endl;
    return EXIT_OK;
}
