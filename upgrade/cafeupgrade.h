#pragma once

#include "upgrade/upgradestep.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

class Clock;

namespace kuvupgrade {

inline constexpr const char *UPGRADE_DONE_MESSAGE = "KUV DATABASE Upgrade DONE";

struct UpgradeResult {
    bool ok = false;
    QString message; // UPGRADE_DONE_MESSAGE, or which step failed and why
    QString backupPath; // the copy taken before the upgrade, when one was taken
};

// One upgrade of one café database file: the file is opened first (the window does it when
// it loads), then run() takes a backup copy and runs every upgrade step in one transaction.
// A step that must not fail and does rolls the whole upgrade back.
class CafeUpgrade {
public:
    using StepReport = std::function<void(const QString &line)>;

    explicit CafeUpgrade(const Clock &clock);
    ~CafeUpgrade();
    CafeUpgrade(const CafeUpgrade &) = delete;
    CafeUpgrade &operator=(const CafeUpgrade &) = delete;

    // Opens the SQLite file or PostgreSQL database at location (whose password the registry
    // store of programFolder may hold); false with *error set when it cannot be opened.
    bool open(const QString &location, QString *error, const QString &programFolder = QString());
    bool isOpen() const { return m_db.isValid() && m_db.isOpen(); }
    QString databasePath() const { return m_databasePath; }

    // report receives one line per step (and one for the backup copy).
    UpgradeResult run(const StepReport &report = {});

private:
    // The copy taken before anything changes: the file's path, or "" with *why set. A
    // PostgreSQL database is not copied (its upgrade is one transaction, schema included), and
    // the line says so.
    QString takeBackup(const StepReport &report, QString *why);

    // Runs one step; false when the upgrade must stop, with *why set.
    bool runStep(const UpgradeStep &step, const StepReport &report, QString *why);

    const Clock &m_clock;
    QString m_connection;
    QString m_databasePath;
    QSqlDatabase m_db;
};

} // namespace kuvupgrade
