#include "server/people/autorun.h"

#include "common/ctlreg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kuv;

namespace {

const QString RUN_KEY = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString ENTRY = QStringLiteral("ZopServerMorvi");

// Gives a null string when the file cannot be opened, so a missing file fails the content checks
// instead of stopping the test. Decoding as UTF-8 matters because the program folder has an
// accented letter in its name.
QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

class AutorunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The desktop entry must never land in the real user's autostart folder.
        m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // this flag is what lets TearDown tell the two apart.
        m_hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QDir(m_dir.path()).filePath(QStringLiteral("config")).toUtf8());
    }

    // The environment belongs to the whole process, so a value left behind would leak into the
    // tests that run later in the same binary.
    void TearDown() override
    {
        if (m_hadConfigHome)
            qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    QString autostartFolder() const { return path(QStringLiteral("config/autostart")); }
    QString desktopFile() const { return autostartFolder() + QStringLiteral("/kuv-server.desktop"); }
    QString entry() const { return registry.fGetstring(ctlReg::HKEY_LOCAL_MACHINE, RUN_KEY, ENTRY); }

    // Must stay the first member: the initialisers of registry and programFolder call path(),
    // which reads m_dir, and members are initialised in the order of declaration. Destruction runs
    // the other way, so the directory goes last of the three.
    QTemporaryDir m_dir;
    ctlReg registry{path(QStringLiteral("registry.reg"))};
    // The space and the non-ASCII letter make the tests cover quoting and encoding of the path as
    // well.
    QString programFolder = path(QStringLiteral("café server"));

private:
    QByteArray m_oldConfigHome;
    bool m_hadConfigHome = false;
};

TEST_F(AutorunTest, autostartFolderFollowsXdgConfigHome)
{
    // cleanPath drops doubled or trailing separators, so the comparison is about the folder and
    // not about how its path is spelled.
    EXPECT_EQ(QDir::cleanPath(Autorun::defaultAutostartFolder()), autostartFolder());
}

TEST_F(AutorunTest, registersOnceAndNeverRewrites)
{
    EXPECT_EQ(RunAsService(registry, programFolder, Autorun::defaultAutostartFolder()),
              AutorunResult::Registered);
    EXPECT_EQ(entry(), programFolder + QStringLiteral("/kuv"));
    const QString desktop = readFile(desktopFile());
    // The line breaks on both sides make this match a whole line, so text before or after the
    // quoted program would fail.
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=\"") + programFolder + QStringLiteral("/kuv\"\n")))
        << desktop.toStdString();

    // A later start finds the entry, even after the program moved.
    QFile::remove(desktopFile());
    // The folder differs from the registered one, so a rewrite would show as a changed value. The
    // desktop file was removed just before, so its absence afterwards proves that this call did
    // not create it.
    EXPECT_EQ(RunAsService(registry, path(QStringLiteral("moved")), autostartFolder()),
              AutorunResult::AlreadyRegistered);
    EXPECT_EQ(entry(), programFolder + QStringLiteral("/kuv"));
    EXPECT_FALSE(QFile::exists(desktopFile()));
}

struct ExistingEntryCase {
    const char *name;
    QString existingName;
    AutorunResult result;
    // The store finds value names without regard to case, as the Windows registry does, so
    // an entry differing only in letter case is the one that gets written.
    bool existingRewritten = false;
};

// WithParamInterface only adds the parameter. AutorunTest already derives from ::testing::Test, so
// TestWithParam would bring in a second Test base.
class ExistingEntryTest : public AutorunTest, public ::testing::WithParamInterface<ExistingEntryCase>
{
};

TEST_P(ExistingEntryTest, nameDecides)
{
    const ExistingEntryCase &c = GetParam();
    // An unrelated value under the same key must not count as the server's own entry.
    registry.fSaveString(ctlReg::HKEY_LOCAL_MACHINE, RUN_KEY, QStringLiteral("Other"), QStringLiteral("/x"));
    registry.fSaveString(ctlReg::HKEY_LOCAL_MACHINE, RUN_KEY, c.existingName, QStringLiteral("/elsewhere/kuv"));

    EXPECT_EQ(RunAsService(registry, programFolder, autostartFolder()), c.result);

    // Reads back under the name the case stored, not under ENTRY. For "zopservermorvi" the store
    // resolves both names to one value, so the old "/elsewhere/kuv" has become the new program
    // path; in the other cases it must still be there.
    EXPECT_EQ(registry.fGetstring(ctlReg::HKEY_LOCAL_MACHINE, RUN_KEY, c.existingName),
              c.existingRewritten ? programFolder + QStringLiteral("/kuv") : QStringLiteral("/elsewhere/kuv"));
    if (c.result == AutorunResult::Registered) {
        EXPECT_EQ(entry(), programFolder + QStringLiteral("/kuv"));
        EXPECT_TRUE(QFile::exists(desktopFile()));
    } else {
        EXPECT_FALSE(QFile::exists(desktopFile()));
    }
}

// Surrounding spaces in an existing name are ignored but letter case is not: "  ZopServerMorvi "
// counts as registered, while "zopservermorvi" does not and leads to a write.
INSTANTIATE_TEST_SUITE_P(
    Names, ExistingEntryTest,
    ::testing::Values(
        ExistingEntryCase{"sameName", QStringLiteral("ZopServerMorvi"),
                          AutorunResult::AlreadyRegistered},
        ExistingEntryCase{"nameWithSpaces", QStringLiteral("  ZopServerMorvi "),
                          AutorunResult::AlreadyRegistered},
        ExistingEntryCase{"otherLetterCase", QStringLiteral("zopservermorvi"),
                          AutorunResult::Registered, true},
        ExistingEntryCase{"clientEntry", QStringLiteral("ZopClientMorvi"),
                          AutorunResult::Registered}),
    [](const auto &info) { return std::string(info.param.name); });

// The two places are judged separately: with no registry entry the result is Registered, yet a
// desktop file that already exists keeps its content, here a user's own Exec line.
TEST_F(AutorunTest, existingDesktopFileIsKept)
{
    ASSERT_TRUE(QDir().mkpath(autostartFolder()));
    QFile file(desktopFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nExec=mine\n");
    // Closing flushes the text to disk, so that RunAsService and readFile see the full file.
    file.close();

    EXPECT_EQ(RunAsService(registry, programFolder, autostartFolder()), AutorunResult::Registered);
    EXPECT_EQ(readFile(desktopFile()), QStringLiteral("[Desktop Entry]\nExec=mine\n"));
}

// Leaving out the third argument means no desktop entry at all, and the autostart folder is not
// even created.
TEST_F(AutorunTest, noAutostartFolderWritesOnlyTheRegistry)
{
    EXPECT_EQ(RunAsService(registry, programFolder), AutorunResult::Registered);
    EXPECT_EQ(entry(), programFolder + QStringLiteral("/kuv"));
    EXPECT_FALSE(QDir(autostartFolder()).exists());
}

// A plain file stands where the registry's directory would have to be, so the store cannot be
// created whatever rights the test runs with. The desktop file must then be missing too, or the
// program would start automatically without being registered.
TEST_F(AutorunTest, unwritableRegistryWritesNothing)
{
    QFile blocker(path(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ctlReg unwritable(path(QStringLiteral("file/registry.reg")));

    EXPECT_EQ(RunAsService(unwritable, programFolder, autostartFolder()), AutorunResult::NotWritten);
    EXPECT_FALSE(QFile::exists(desktopFile()));
}

struct ExecCase {
    const char *name;
    QString program;
    QString execLine; // empty: no desktop entry can be written
};

class DesktopExecTest : public ::testing::TestWithParam<ExecCase>
{
};

TEST_P(DesktopExecTest, quotesTheProgram)
{
    const QString entry = Autorun::desktopEntry(GetParam().program);
    // An empty result is how desktopEntry says that the path cannot be expressed. The return keeps
    // the checks for a complete entry away from it.
    if (GetParam().execLine.isEmpty()) {
        EXPECT_TRUE(entry.isEmpty()) << entry.toStdString();
        return;
    }
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(entry.contains(u'\n' + GetParam().execLine + u'\n')) << entry.toStdString();
}

// Inside the quotes a dollar sign, backtick or double quote gets two backslashes in front: one for
// the quoting and one more because the desktop format unescapes the string first. By the same rule
// one backslash in the path becomes four. A percent sign is doubled so that "%u" is not taken as a
// field code. A line break would start a second Exec line, so that path gives no entry.
INSTANTIATE_TEST_SUITE_P(
    Paths, DesktopExecTest,
    ::testing::Values(
        ExecCase{"plain", QStringLiteral("/opt/kuv/kuv"), QStringLiteral("Exec=\"/opt/kuv/kuv\"")},
        ExecCase{"spaces", QStringLiteral("/opt/my cafe/kuv"), QStringLiteral("Exec=\"/opt/my cafe/kuv\"")},
        ExecCase{"shellCharacters", QStringLiteral("/o/$a`b\"c/kuv"),
                 QStringLiteral("Exec=\"/o/\\\\$a\\\\`b\\\\\"c/kuv\"")},
        ExecCase{"backslash", QStringLiteral("/o/a\\b/kuv"), QStringLiteral("Exec=\"/o/a\\\\\\\\b/kuv\"")},
        ExecCase{"percent", QStringLiteral("/o/100%u/kuv"), QStringLiteral("Exec=\"/o/100%%u/kuv\"")},
        ExecCase{"lineBreak", QStringLiteral("/o/a\nExec=evil/kuv"), QString()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
