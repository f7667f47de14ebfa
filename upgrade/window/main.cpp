/*
 * Starts the windowed upgrade and turns its outcome into the process exit code. Standard options
 * are answered first, then the folder and the single-instance check must pass before the event
 * loop starts. A timer then calls openWindow inside that loop, and either its failure or the
 * window's finished signal ends the loop with the code main returns.
 */
#include "common/clock.h"
#include "common/programfolder.h"
#include "common/singleinstance.h"
#include "common/standardoptions.h"
#include "upgrade/cafeupgrade.h"
#include "upgrade/upgradecommandline.h"
#include "upgrade/upgradedatabasechoice.h"
#include "upgrade/upgradeexitcode.h"
#include "upgrade/window/frmupgrade.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <memory>

using namespace kuvupgrade;

namespace {

const QString VERSION = QStringLiteral(KUVUPGRADE_VERSION);

// The pause before the window appears, during which the event loop keeps running.
constexpr int WINDOW_START_DELAY_MS = 1000;

void showMessage(const kuv::CollectingPrompter::Message &message)
{
    QMessageBox::Icon icon = QMessageBox::Warning;
    if (message.icon == kuv::Prompter::Icon::Critical)
        icon = QMessageBox::Critical;
    // Blocks until dismissed, so several messages appear one after another. An empty title, as
    // openWindow passes for an open error, falls back to PROGRAM_NAME.
    QMessageBox(icon, message.title.isEmpty() ? PROGRAM_NAME : message.title, message.text,
                QMessageBox::Ok)
        .exec();
}

// Finds and opens the database, then shows the window; false when the program must end.
bool openWindow(const QString &folder, CafeUpgrade &upgrade, std::unique_ptr<frmUpgrade> &window)
{
    const UpgradeDatabaseChoice choice = chooseUpgradeDatabase(folder, developmentFolder());
    // Messages are shown before the path is tested, so they appear whether or not a database was
    // chosen.
    for (const kuv::CollectingPrompter::Message &message : choice.messages)
        showMessage(message);
    if (!choice.path)
        return false;
    QString error;
    if (!upgrade.open(*choice.path, &error, folder)) {
        showMessage({error, QString(), kuv::Prompter::Icon::Critical});
        return false;
    }
    window = std::make_unique<frmUpgrade>(upgrade, VERSION);
    QObject::connect(window.get(), &frmUpgrade::finished, qApp, &QCoreApplication::exit);
    window->show();
    return true;
}

} // namespace

// The upgrade window, which kuvupgrade hands every run with a display over to.
int main(int argc, char *argv[])
{
    if (const auto answered = answerStandardOptions(argumentsOf(argc, argv), upgradeCommandLine(VERSION)))
        return *answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(PROGRAM_NAME);
    QApplication::setApplicationVersion(VERSION);
    const QString folder = programFolder(QApplication::arguments());
    if (!holdsCafe(folder))
        return EXIT_FAILED;
    // Kept as a local of main so that it outlives the event loop.
    SingleInstance instance(folder, PROGRAM_NAME);
    if (!instance.acquire())
        return EXIT_ALREADY_RUNNING;
    const SystemClock clock;
    CafeUpgrade upgrade(clock);
    // Declared after upgrade, so it is destroyed first: the window holds a reference to upgrade.
    std::unique_ptr<frmUpgrade> window;
    // The captured locals stay valid because exec runs within main. QCoreApplication::exit needs a
    // running loop to act on, which the timer ensures.
    QTimer::singleShot(WINDOW_START_DELAY_MS, &app, [&] {
        if (!openWindow(folder, upgrade, window))
            QCoreApplication::exit(EXIT_FAILED);
    });
    return app.exec();
}
