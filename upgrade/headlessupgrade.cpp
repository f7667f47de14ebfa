/*
 * Carries one upgrade from choosing the database to its last step, writing progress to out and
 * problems to err; the first stage that fails ends the run with EXIT_FAILED.
 */
#include "upgrade/headlessupgrade.h"

#include "upgrade/cafeupgrade.h"
#include "upgrade/upgradedatabasechoice.h"
#include "upgrade/upgradeexitcode.h"

namespace kuvupgrade {

int runHeadlessUpgrade(const QString &programFolder, const QString &developmentFolder,
                       const Clock &clock, QTextStream &out, QTextStream &err)
{
    const UpgradeDatabaseChoice choice = chooseUpgradeDatabase(programFolder, developmentFolder);
    // Printed before the path is tested, so messages reach the administrator whether or not a
    // database was found.
    for (const kuv::CollectingPrompter::Message &message : choice.messages)
        err << message.text << Qt::endl;
    if (!choice.path)
        return EXIT_FAILED;

    CafeUpgrade upgrade(clock);
    QString error;
    if (!upgrade.open(*choice.path, &error, programFolder)) {
        err << error << Qt::endl;
        return EXIT_FAILED;
    }
    out << "Database: " << *choice.path << Qt::endl;
    const UpgradeResult result
        = upgrade.run([&out](const QString &line) { out << line << Qt::endl; });
    if (!result.ok) {
        err << result.message << Qt::endl;
        return EXIT_FAILED;
    }
    out << result.message << Qt::endl;
    return EXIT_OK;
}

} // namespace kuvupgrade
