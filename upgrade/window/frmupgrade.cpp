/*
 * Builds the one-button upgrade window and runs the upgrade from it. A click reaches runUpgrade,
 * which blocks the GUI thread in CafeUpgrade::run and hands the result to showResult, whose
 * message box emits finished with the exit code when it closes. Nothing here enables the window
 * again after a click, so one window starts the upgrade once.
 */
#include "upgrade/window/frmupgrade.h"

#include "upgrade/cafeupgrade.h"
#include "upgrade/upgradeexitcode.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kuvupgrade {

namespace {

constexpr int TITLE_POINT_SIZE = 24;

QLabel *label(const QString &text, const char *name, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(QLatin1String(name));
    shown->setAlignment(Qt::AlignCenter);
    return shown;
}

} // namespace

QString upgradeWindowCaption(const QString &version)
{
    return QStringLiteral("KUV Database Upgrade  ") + version;
}

frmUpgrade::frmUpgrade(CafeUpgrade &upgrade, const QString &version, QWidget *parent)
    : QWidget(parent)
    , m_upgrade(upgrade)
{
    setObjectName(QStringLiteral("frmUpgrade"));
    setWindowTitle(upgradeWindowCaption(version));

    QLabel *title = label(QStringLiteral("Kuvalon"), "lblTitle", this);
    QFont titleFont = title->font();
    titleFont.setPointSize(TITLE_POINT_SIZE);
    titleFont.setBold(true);
    title->setFont(titleFont);

    m_cmdRunUpgrade = new QPushButton(QStringLiteral("Run Upgrade Code"), this);
    m_cmdRunUpgrade->setObjectName(QStringLiteral("cmdRunUpgrade"));
    connect(m_cmdRunUpgrade, &QPushButton::clicked, this, &frmUpgrade::runUpgrade);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(label(QStringLiteral("Dated : 11/10/2001 01:17:00 AM"), "lblDated", this));
    layout->addWidget(m_cmdRunUpgrade);
}

void frmUpgrade::runUpgrade()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    // Disabled in its own right too, so enabling the window again would not by itself bring the
    // button back.
    m_cmdRunUpgrade->setEnabled(false);
    const UpgradeResult result = m_upgrade.run();
    // Override cursors stack, so this must pair with the one set above, and it comes before the
    // message so that the box shows a normal pointer.
    QApplication::restoreOverrideCursor();
    showResult(result);
}

void frmUpgrade::showResult(const UpgradeResult &result)
{
    // Not a child of the disabled window, which would disable the message with it.
    auto *box = new QMessageBox(result.ok ? QMessageBox::NoIcon : QMessageBox::Critical,
                                windowTitle(), result.message, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("msgUpgradeResult"));
    // With no parent to own it, the box has to delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    const int exitCode = result.ok ? EXIT_OK : EXIT_FAILED;
    connect(box, &QMessageBox::finished, this, [this, exitCode] { Q_EMIT finished(exitCode); });
    // Returns at once; the exit code reaches finished later, through the captured copy.
    box->open();
}

} // namespace kuvupgrade
