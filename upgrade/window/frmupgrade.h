#pragma once

#include <QString>
#include <QWidget>

class QMessageBox;
class QPushButton;

namespace kuvupgrade {

class CafeUpgrade;
struct UpgradeResult;

// The upgrade tool's window: a title, the date label and one button that runs the upgrade
// on a database that is open already, then tells how it went. Closing that message ends the
// program (the finished signal).
class frmUpgrade : public QWidget {
    Q_OBJECT

public:
    // version as major.minor.revision, shown in the caption.
    frmUpgrade(CafeUpgrade &upgrade, const QString &version, QWidget *parent = nullptr);

Q_SIGNALS:
    // The message after the upgrade was closed; the program ends with exitCode.
    void finished(int exitCode);

private:
    void runUpgrade();
    void showResult(const UpgradeResult &result);

    CafeUpgrade &m_upgrade;
    QPushButton *m_cmdRunUpgrade = nullptr;
};

// "KUV Database Upgrade  " followed by the version.
QString upgradeWindowCaption(const QString &version);

} // namespace kuvupgrade
