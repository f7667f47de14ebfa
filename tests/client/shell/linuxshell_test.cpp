#include "client/shell/dryruncontrol.h"
#include "client/shell/linuxshell.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

// Collects what this process writes to standard error while it lives.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        m_file.open();
        // Text buffered earlier is flushed to the old target first, so it doesn't end up in the
        // capture.
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }

    ~StandardErrorCapture() { restore(); }

    // Restores first, since that flushes what stdio still holds into the file; a second QFile then
    // reads it from the start.
    QString finish()
    {
        restore();
        QFile read(m_file.fileName());
        return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()) : QString();
    }

private:
    void restore()
    {
        // -1 marks the descriptor as already restored, so the destructor does nothing after
        // finish().
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

TEST(LinuxShellWithoutDisplay, WindowOperationsDoNothingAndSaySoOnce)
{
    ASSERT_EQ(QGuiApplication::platformName(), u"offscreen"_s);
    QStringList actions;
    DryRunControl system([&](const QString &line) { actions += line; });
    LinuxShell shell(system);
    EXPECT_EQ(shell.desktop(), nullptr);

    QWindow window;
    window.show();
    StandardErrorCapture capture;
    shell.coverScreen(&window);
    shell.raiseToTop(&window);
    shell.releaseScreen(&window);
    shell.hideTaskBar();
    shell.showTaskBar();
    shell.setTaskSwitching(StationShell::TaskSwitching::Blocked);
    shell.minimizeAllWindows();
    shell.freezeAllWindows();
    shell.unfreezeAllWindows();
    EXPECT_EQ(shell.topLevelWindowTitles(), QStringList());
    EXPECT_FALSE(shell.closeWindowByTitle(u"Notepad"_s));
    const QString said = capture.finish();
    // Eleven calls share one message. desktop() ran before the capture began, so it must not use
    // that message up.
    EXPECT_EQ(said.count(u"no X11 display"_s), 1) << said.toStdString();
    EXPECT_TRUE(window.isVisible());
}

TEST(LinuxShellWithoutDisplay, PowerNameAndClockStillGoToTheSystem)
{
    QStringList actions;
    DryRunControl system([&](const QString &line) { actions += line; });
    LinuxShell shell(system);
    shell.shutDown();
    shell.restart();
    shell.setComputerName(u"PC-07"_s);
    shell.setDate(QDate(2027, 3, 1));
    shell.setTime(QTime(17, 30, 0));
    EXPECT_EQ(shell.computerName(), u"PC-07"_s);
    EXPECT_EQ(actions, (QStringList{u"dry-run: power off"_s, u"dry-run: reboot"_s,
                                    u"dry-run: host name \"PC-07\""_s, u"dry-run: date 2027-03-01"_s,
                                    u"dry-run: time 17:30:00"_s}));
}

} // namespace
