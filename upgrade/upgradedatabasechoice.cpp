/*
 * Reads var.ini and lets locateCafeDatabase() search with it; a CollectingPrompter gathers the
 * messages instead of showing them, so a terminal and a window can each present them in their own
 * way.
 */
#include "upgrade/upgradedatabasechoice.h"

#include "common/getvarini.h"
#include "server/core/cafedatabaselocator.h"

#include <QDir>

UpgradeDatabaseChoice chooseUpgradeDatabase(const QString &programFolder,
                                            const QString &developmentFolder)
{
    getvarini varIni;
    varIni.ReadFile(QDir(programFolder).filePath(QStringLiteral("var.ini")));
    CollectingPrompter messages;
    UpgradeDatabaseChoice choice;
    choice.path = locateCafeDatabase(varIni, programFolder, developmentFolder, messages);
    varIni.CloseFile();
    choice.messages = messages.messages();
    return choice;
}
