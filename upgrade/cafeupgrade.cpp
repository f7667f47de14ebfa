/*
 * Upgrades an open café database by running the upgrade steps in order inside one transaction.
 * open() has to succeed before run(), which first takes a backup copy where the engine is SQLite.
 * A step either stops the whole upgrade when it fails or is undone on its own and reported as
 * skipped. A return before commit() leaves the transaction uncommitted, and the result then
 * carries the reason and the backup's path.
 */
#include "upgrade/cafeupgrade.h"

#include "common/clock.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/cafedatabaseopener.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "upgrade/upgradebackup.h"
#include "upgrade/upgradesteps.h"

#include <QUuid>

namespace kuvupgrade {

namespace {

// One fixed name is enough, because steps run one after another and each savepoint is released
// before the next is set.
const QString STEP_SAVEPOINT = QStringLiteral("upgrade_step");

UpgradeResult failure(const QString &message, const QString &backupPath = QString())
{
    return UpgradeResult{false, message, backupPath};
}

QString stepLine(const UpgradeStep &step, const QString &text)
{
    return QStringLiteral("Step %1 %2: %3").arg(step.number).arg(step.label, text);
}

} // namespace

CafeUpgrade::CafeUpgrade(const Clock &clock)
    : m_clock(clock)
    , m_connection(QStringLiteral("kuvupgrade-") + QUuid::createUuid().toString())
{
}

CafeUpgrade::~CafeUpgrade()
{
    // The member handle is emptied first, since Qt cannot cleanly remove a connection that a
    // QSqlDatabase still refers to.
    m_db = QSqlDatabase();
    kuv::closeDatabase(m_connection);
}

bool CafeUpgrade::open(const QString &location, QString *error, const QString &programFolder)
{
    if (isOpen()) {
        *error = QStringLiteral("A database is open already");
        return false;
    }
    m_db = kuv::openCafeDatabase(m_connection, location, programFolder, error);
    if (!m_db.isValid())
        return false;
    m_databasePath = location;
    return true;
}

UpgradeResult CafeUpgrade::run(const StepReport &report)
{
    // An empty report is replaced by one that does nothing, so the code below can call it without
    // testing.
    const StepReport say = report ? report : [](const QString &) {};
    if (!isOpen())
        return failure(QStringLiteral("No database is open"));

    QString why;
    const QString backup = takeBackup(say, &why);
    // Failure is read from why and not from an empty path, because PostgreSQL has no backup file
    // and yet goes on.
    if (!why.isEmpty())
        return failure(why + QStringLiteral(". The upgrade did not start."));

    // The reason passed in has to end with a full stop, as another sentence is appended to it.
    const auto leftAsItWas = [&backup](const QString &why) {
        return failure(why + QStringLiteral(" The database was left as it was."), backup);
    };
    // Begun only after the backup, so the copy holds nothing of the upgrade.
    kuv::SqlTransaction transaction(m_db);
    if (!transaction.isActive())
        return leftAsItWas(QStringLiteral("Cannot begin the upgrade: %1.").arg(transaction.error()));
    for (const UpgradeStep &step : upgradeSteps()) {
        if (!runStep(step, say, &why))
            return leftAsItWas(why);
    }
    if (!transaction.commit())
        return leftAsItWas(QStringLiteral("Cannot commit the upgrade: %1.").arg(transaction.error()));
    return UpgradeResult{true, QLatin1String(UPGRADE_DONE_MESSAGE), backup};
}

QString CafeUpgrade::takeBackup(const StepReport &report, QString *why)
{
    if (kuv::engineOf(m_db) != kuv::SqlEngine::Sqlite) {
        report(QStringLiteral("Backup copy: none (the database is upgraded in one transaction; "
                              "take a copy with the server's own tools first)"));
        return {};
    }
    const QString backup = backupDatabase(m_db, m_databasePath, m_clock.now(), why);
    if (!backup.isEmpty())
        report(QStringLiteral("Backup copy: ") + backup);
    return backup;
}

bool CafeUpgrade::runStep(const UpgradeStep &step, const StepReport &report, QString *why)
{
    const auto stepFailed = [&](const QString &reason) {
        *why = QStringLiteral("Step %1 (%2) failed: %3.").arg(step.number).arg(step.label, reason);
        return false;
    };
    // Such a step needs no savepoint: its failure ends run() before the commit, so its partial
    // changes are given up with the rest.
    if (step.onFailure == UpgradeStep::OnFailure::StopUpgrade) {
        const StepOutcome outcome = step.run(m_db);
        if (outcome.isFailed())
            return stepFailed(outcome.detail);
        report(stepLine(step, outcome.detail));
        return true;
    }

    // A step that may fail runs inside a savepoint, so its failure takes back only what the
    // step itself did; if even that cannot be taken back, the transaction is lost.
    QString error;
    if (!succeeded(kuv::runStatement(m_db, QStringLiteral("SAVEPOINT ") + STEP_SAVEPOINT), &error))
        return stepFailed(error);
    const StepOutcome outcome = step.run(m_db);
    // PostgreSQL refuses further statements after an error until the transaction is rolled back to
    // a savepoint, so without this the next step would fail as well.
    if (outcome.isFailed()
        && !succeeded(kuv::runStatement(m_db, QStringLiteral("ROLLBACK TO ") + STEP_SAVEPOINT),
                      &error))
        return stepFailed(outcome.detail + QStringLiteral(", and it could not be taken back: ")
                          + error);
    // ROLLBACK TO keeps the savepoint in place, so it is released after a failed step just as
    // after a successful one.
    if (!succeeded(kuv::runStatement(m_db, QStringLiteral("RELEASE ") + STEP_SAVEPOINT), &error))
        return stepFailed(error);
    // A skipped step still counts as passed: its reason goes into the report and the upgrade moves
    // on.
    report(stepLine(step,
                    outcome.isFailed()
                        ? QStringLiteral("skipped (") + outcome.detail + QLatin1Char(')')
                        : outcome.detail));
    return true;
}

} // namespace kuvupgrade
