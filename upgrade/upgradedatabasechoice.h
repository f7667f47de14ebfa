#pragma once

#include "server/core/collectingprompter.h"

#include <QList>
#include <QString>

#include <optional>

namespace kuvupgrade {

// The database the upgrade works on: the one the server would open, the file named by
// DATABASENAME in var.ini beside the program, else in the development folder.
struct UpgradeDatabaseChoice {
    std::optional<QString> path; // nothing when no database was found
    QList<kuv::CollectingPrompter::Message> messages; // what to tell the administrator, in order
};

UpgradeDatabaseChoice chooseUpgradeDatabase(const QString &programFolder,
                                            const QString &developmentFolder);

} // namespace kuvupgrade
