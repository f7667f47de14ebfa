#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace kuvupgrade {

// One step of the upgrade of an older café database.

struct StepOutcome {
    enum class Status {
        Done, // the step changed the database
        NothingToDo, // what the step adds is there already
        Failed,
    };
    Status status = Status::Done;
    QString detail; // what was done, or why it failed

    static StepOutcome done(const QString &detail) { return {Status::Done, detail}; }
    static StepOutcome nothingToDo(const QString &detail) { return {Status::NothingToDo, detail}; }
    static StepOutcome failed(const QString &why) { return {Status::Failed, why}; }
    bool isFailed() const { return status == Status::Failed; }
};

struct UpgradeStep {
    // A failing step either ends the upgrade with nothing changed, or is skipped (the
    // statements that an older release may or may not have run already: their failure
    // mostly means that the table, index or column exists).
    enum class OnFailure { StopUpgrade, Skip };

    int number = 0;
    QString label; // names the step in what the upgrade prints
    OnFailure onFailure = OnFailure::StopUpgrade;
    std::function<StepOutcome(const QSqlDatabase &)> run;
};

} // namespace kuvupgrade
