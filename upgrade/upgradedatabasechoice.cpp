/*
 * Reads var.ini from the program folder and lets the café database locator search with it,
 * collecting its messages instead of showing them.
 */
#include "upgrade/upgradedatabasechoice.h"

#include "common/getvarini.h"
#include "server/core/cafedatabaselocator.h"

#include <QDir>

namespace kuvupgrade {

UpgradeDatabaseChoice chooseUpgradeDatabase(const QString &programFolder,
                                            const QString &developmentFolder)
{
    getvarini varIni;
    varIni.ReadFile(QDir(programFolder).filePath(QStringLiteral("var.ini")));
    kuv::CollectingPrompter messages;
    UpgradeDatabaseChoice choice;
    choice.path = kuv::locateCafeDatabase(varIni, programFolder, developmentFolder, messages);
    varIni.CloseFile();
    // Fetched after the search, which is what fills the prompter; a choice without a path carries
    // its messages too.
    choice.messages = messages.messages();
    return choice;
}

} // namespace kuvupgrade
