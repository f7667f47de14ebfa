#include "client/autostartentry.h"
#include "client/policies.h"
#include "common/ctlreg.h"
#include "support/environmentguard.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

struct ExecCase
{
    QString program;
    QStringList arguments;
    QString exec;
};

class AutostartExecLine : public ::testing::TestWithParam<ExecCase>
{
};

TEST_P(AutostartExecLine, QuotesWhatTheDesktopEntryRulesAskFor)
{
    EXPECT_EQ(AutostartEntry::commandLine(GetParam().program, GetParam().arguments), GetParam().exec);
}

// A blank forces quotes. Within them a quote, dollar sign or backtick gets two backslashes and a
// backslash becomes four, because the desktop entry format unescapes the string before it unquotes
// the argument. A percent sign is doubled, since a single one begins a field code, and an empty
// argument must stay visible as "".
INSTANTIATE_TEST_SUITE_P(
    Arguments, AutostartExecLine,
    ::testing::Values(
        ExecCase{u"/opt/kuv/client"_s, {u"--home"_s, u"/opt/kuv"_s}, u"/opt/kuv/client --home /opt/kuv"_s},
        ExecCase{u"/opt/k uv/client"_s, {u"--home"_s, u"/srv/café station"_s},
                 u"\"/opt/k uv/client\" --home \"/srv/café station\""_s},
        ExecCase{u"/opt/client"_s, {u"--home"_s, u"/a\"b$c`d\\e"_s},
                 uR"(/opt/client --home "/a\\"b\\$c\\`d\\\\e")"_s},
        ExecCase{u"/opt/client"_s, {u"--home"_s, u"/100%"_s}, u"/opt/client --home /100%%"_s},
        ExecCase{u"/opt/client"_s, {u""_s}, u"/opt/client \"\""_s}));

class AutostartEntryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    void setRunEntry()
    {
        registry.fSaveString(ctlReg::HKEY_LOCAL_MACHINE, Policies::RUN_KEY, Policies::AUTORUN_VALUE,
                             u"/opt/kuv/client"_s);
    }

    // A file that cannot be opened reads as empty text, so the comparison with contents() fails.
    QString readFile() const
    {
        QFile file(entry.filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Declared first because registry and entry take their paths from it; it is also destroyed
    // last.
    QTemporaryDir m_dir;
    ctlReg registry{m_dir.filePath(u"registry.reg"_s)};
    AutostartEntry entry{m_dir.filePath(u"config/autostart/kuv-client.desktop"_s),
                         u"/opt/kuv/client --home /opt/kuv"_s};
};

TEST_F(AutostartEntryTest, FileExistsExactlyWhileTheRunEntryDoes)
{
    EXPECT_EQ(entry.follow(registry), AutostartEntry::Change::None);
    EXPECT_FALSE(QFile::exists(entry.filePath()));

    setRunEntry();
    EXPECT_EQ(entry.follow(registry), AutostartEntry::Change::Written);
    EXPECT_EQ(readFile(), entry.contents());
    EXPECT_TRUE(readFile().contains(u"\nExec=/opt/kuv/client --home /opt/kuv\n"_s));
    EXPECT_TRUE(readFile().startsWith(u"[Desktop Entry]\nType=Application\n"_s));
    // With nothing changed since the last call, the file is not reported as written again.
    EXPECT_EQ(entry.follow(registry), AutostartEntry::Change::None);

    // STARTBEFORE moves the entry to RunServices: the desktop no longer starts the program.
    registry.fDeleteValue(ctlReg::HKEY_LOCAL_MACHINE, Policies::RUN_KEY, Policies::AUTORUN_VALUE);
    registry.fSaveString(ctlReg::HKEY_LOCAL_MACHINE, Policies::RUNSERVICES_KEY, Policies::AUTORUN_VALUE,
                         u"/opt/kuv/client"_s);
    EXPECT_EQ(entry.follow(registry), AutostartEntry::Change::Removed);
    EXPECT_FALSE(QFile::exists(entry.filePath()));
}

TEST_F(AutostartEntryTest, AChangedFileIsWrittenAgain)
{
    setRunEntry();
    ASSERT_EQ(entry.follow(registry), AutostartEntry::Change::Written);
    // WriteOnly empties the file first, and closing it flushes the new text before follow looks at
    // it.
    QFile file(entry.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nExec=something else\n");
    file.close();
    EXPECT_EQ(entry.follow(registry), AutostartEntry::Change::Written);
    EXPECT_EQ(readFile(), entry.contents());
}

TEST_F(AutostartEntryTest, AFolderThatCannotBeMadeIsAFailure)
{
    setRunEntry();
    // An ordinary file takes the place of a parent folder, so the folders below it cannot be
    // created, whatever rights the test runs with.
    QFile blocker(m_dir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AutostartEntry blocked(m_dir.filePath(u"blocker/autostart/kuv-client.desktop"_s), u"x"_s);
    EXPECT_EQ(blocked.follow(registry), AutostartEntry::Change::Failed);
}

TEST(AutostartEntryPath, LivesInTheAutostartFolderOfXdgConfigHome)
{
    EnvironmentGuard config("XDG_CONFIG_HOME", "/tmp/kuv-config-home");
    // Compares the path as text; no file is created there.
    EXPECT_EQ(AutostartEntry::defaultFilePath(), u"/tmp/kuv-config-home/autostart/kuv-client.desktop"_s);
}

} // namespace
