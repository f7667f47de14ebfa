// Every program answers --help, --version and a word it does not take before it needs
// anything, with no display at all; the server uses one program folder whether it runs with
// windows or without, and leaves nothing in a folder that holds no café.

#include "support/programprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct Program
{
    const char *path; // in the build folder
    const char *name; // as it names itself
};

const Program PROGRAMS[] = {
    {"server/kuv", "kuv"},
    {"server/kuvconsole", "kuv"},
    {"upgrade/kuvupgrade", "kuvupgrade"},
    {"client/client", "client"},
    {"updater/kuvupdater", "kuvupdater"},
};

// No display and no platform chosen: a program that made its application object first
// would abort here.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), QString());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
    return env;
}

struct Answer
{
    QStringList arguments;
    int exitStatus;
    bool onStandardOutput; // else on standard error
    QString text;          // %1: the program's name
};

const Answer ANSWERS[] = {
    {{QStringLiteral("--help")}, 0, true, QStringLiteral("usage: %1 ")},
    {{QStringLiteral("-h")}, 0, true, QStringLiteral("usage: %1 ")},
    {{QStringLiteral("--version")}, 0, true, QStringLiteral("%1 ")},
    {{QStringLiteral("--bogus")}, 2, false, QStringLiteral("%1: unknown option: --bogus\nusage: %1 ")},
    {{QStringLiteral("--home")}, 2, false, QStringLiteral("%1: --home needs a value")},
    {{QStringLiteral("--home=/tmp"), QStringLiteral("stray")}, 2, false,
     QStringLiteral("%1: unexpected argument: stray")},
};

TEST(ProgramCommandLines, EveryProgramAnswersWithoutADisplay)
{
    for (const Program &program : PROGRAMS) {
        for (const Answer &answer : ANSWERS) {
            const QString what = QString::fromLatin1(program.path) + QLatin1Char(' ')
                + answer.arguments.join(QLatin1Char(' '));
            ProgramProcess process(QString::fromLatin1(program.path), answer.arguments, withoutDisplay());
            EXPECT_EQ(process.waitForExit(), answer.exitStatus) << what.toStdString();
            const QString expected = answer.text.arg(QLatin1String(program.name));
            const QString shown = answer.onStandardOutput ? process.standardOutput() : process.standardError();
            EXPECT_TRUE(shown.startsWith(expected))
                << what.toStdString() << " showed: " << shown.toStdString();
        }
    }
}

TEST(ProgramCommandLines, VersionNamesTheRelease)
{
    ProgramProcess kuv(QStringLiteral("server/kuv"), {QStringLiteral("--version")}, withoutDisplay());
    ASSERT_EQ(kuv.waitForExit(), 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^kuv [0-9]+\\.[0-9]+\\.[0-9]+\n$"))
                    .match(kuv.standardOutput())
                    .hasMatch())
        << kuv.standardOutput().toStdString();
}

// The programs as the package lays them out: kuv in bin/, kuvconsole in lib/kuv/. Hard links
// where the file system allows, so nothing is copied.
bool installLikeThePackage(const QString &root)
{
    const auto place = [&](const QString &built, const QString &installed) {
        const QString target = root + QLatin1Char('/') + installed;
        QDir().mkpath(QFileInfo(target).path());
        return ::link(QFile::encodeName(builtProgram(built)).constData(), QFile::encodeName(target).constData()) == 0
            || QFile::copy(builtProgram(built), target);
    };
    return place(QStringLiteral("server/kuv"), QStringLiteral("bin/kuv"))
        && place(QStringLiteral("server/kuvconsole"), QStringLiteral("lib/kuv/kuvconsole"));
}

// Without --home or KUV_HOME the café is the folder of kuv itself, with windows (handed over
// to kuvconsole, in another folder) as without; a folder that holds no café is named and
// left without a lock file.
TEST(ProgramCommandLines, ServerUsesItsOwnFolderWithAndWithoutWindows)
{
    QTemporaryDir root(builtProgram(QStringLiteral("installed-XXXXXX")));
    ASSERT_TRUE(installLikeThePackage(root.path()));
    const QString kuvFolder = QDir(root.path()).canonicalPath() + QStringLiteral("/bin");
    const QString named = QStringLiteral("kuv: no café in ") + kuvFolder
        + QStringLiteral(" (it holds no var.ini); name the café's folder with --home DIR or KUV_HOME");
    QProcessEnvironment env;
    env.insert(QStringLiteral("KUV_HOME"), QString());
    for (const QStringList &arguments : {QStringList{QStringLiteral("--headless")}, QStringList{}}) {
        ProgramProcess kuv(QDir(kuvBinaryDir()).relativeFilePath(root.path() + QStringLiteral("/bin/kuv")),
                           arguments, env);
        // With windows, the message box that follows waits for a click: the line comes first.
        EXPECT_TRUE(kuv.waitForStderr(named)) << kuv.standardError().toStdString();
        if (arguments.isEmpty())
            kuv.sendSignal(SIGKILL);
        EXPECT_NE(kuv.waitForExit(), 0);
        for (const QString &folder : {QStringLiteral("/bin"), QStringLiteral("/lib/kuv")})
            EXPECT_FALSE(QFileInfo::exists(root.path() + folder + QStringLiteral("/kuv.lock"))) << folder.toStdString();
    }
}

TEST(ProgramCommandLines, UpgradeOfAFolderWithoutCafeNamesItAndLeavesNoLock)
{
    QTemporaryDir folder;
    ProgramProcess upgrade(QStringLiteral("upgrade/kuvupgrade"),
                           {QStringLiteral("--run"), QStringLiteral("--home"), folder.path()});
    EXPECT_EQ(upgrade.waitForExit(), 1);
    EXPECT_TRUE(upgrade.standardError().contains(QStringLiteral("kuvupgrade: no café in ") + folder.path()))
        << upgrade.standardError().toStdString();
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

} // namespace
