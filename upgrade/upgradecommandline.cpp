/*
 * Holds what the command line of kuvupgrade accepts, as data for the shared handling of standard
 * options, and the check that a folder is a café's before work starts in it.
 */
#include "upgrade/upgradecommandline.h"

#include "upgrade/cafecreator.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace kuvupgrade {

CommandLineShape upgradeCommandLine(const QString &version)
{
    CommandLineShape shape;
    shape.program = PROGRAM_NAME;
    shape.version = version;
    // The one placeholder, %1, takes the name from ADMIN_PASSWORD_ENV, the constant that main.cpp
    // reads the password by, so the text and the lookup cannot drift apart.
    shape.usage = QStringLiteral(
        "usage: kuvupgrade --create [--home DIR] [--admin-password PASSWORD] [--rate-per-hour RATE]\n"
        "       kuvupgrade --run [--home DIR]\n"
        "       kuvupgrade [--home DIR]         (with a display: the upgrade window)\n"
        "       kuvupgrade --help | --version\n"
        "The café database tool.\n"
        "  --create         create a new, empty café database and its admin account\n"
        "  --run            upgrade the café database without a window, printing each step\n"
        "  --home DIR       the program folder holding var.ini; default: env KUV_HOME, else\n"
        "                   the folder of kuvupgrade itself\n"
        "  --admin-password PASSWORD\n"
        "                   the admin account's password (seen by other users in the process\n"
        "                   list: prefer env %1); generated and printed when not given\n"
        "  --rate-per-hour RATE\n"
        "                   the café's default rate per hour (RATEPERHR); asked for at a\n"
        "                   terminal when not given\n")
                      .arg(QLatin1String(ADMIN_PASSWORD_ENV));
    // Flags stand alone, while the options in valued take an argument. An option added to the
    // parser in main.cpp belongs in one of these lists and in the usage text.
    shape.flags = {QStringLiteral("--create"), QStringLiteral("--run")};
    shape.valued = {QStringLiteral("--home"), QStringLiteral("--admin-password"), QStringLiteral("--rate-per-hour")};
    shape.takesQtOptions = true;
    return shape;
}

bool holdsCafe(const QString &folder)
{
    // Only the presence of var.ini counts; its content is not read here, so an empty file passes.
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("var.ini"))))
        return true;
    QTextStream(stderr) << "kuvupgrade: no café in " << folder
                        << " (it holds no var.ini); name the café's folder with --home DIR or KUV_HOME"
                        << Qt::endl;
    return false;
}

} // namespace kuvupgrade
