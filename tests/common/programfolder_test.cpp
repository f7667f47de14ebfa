/*
 * Checks how the program finds its folder: a --home argument comes first, then KUV_HOME, then the
 * folder of the executable. EnvironmentGuard sets the variable for each case, so the cases do not
 * depend on the environment of the test run.
 */
#include "common/programfolder.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include "support/environmentguard.h"

namespace {

struct FolderCase
{
    QStringList arguments;
    // An empty value counts like an unset variable, which nullptr stands for.
    const char *kuvHome;
    QString expected;
};

TEST(ProgramFolder, ChoosesArgumentThenEnvironmentThenExecutableFolder)
{
    const QString cwd = QDir::currentPath();
    const QString exeDir = QCoreApplication::applicationDirPath();
    // Paths come back absolute and tidied: "/srv/a/../b" gives "/srv/b", and "rel" is taken from
    // the current directory. A --home with nothing after it is passed over in favour of the
    // environment.
    const QList<FolderCase> cases = {
        { { QStringLiteral("kuv"), QStringLiteral("--home"), QStringLiteral("/srv/kuv/") }, "/env", QStringLiteral("/srv/kuv") },
        { { QStringLiteral("kuv"), QStringLiteral("--home=/srv/a/../b") }, "/env", QStringLiteral("/srv/b") },
        { { QStringLiteral("kuv"), QStringLiteral("--home"), QStringLiteral("rel") }, nullptr, cwd + QStringLiteral("/rel") },
        { { QStringLiteral("kuv") }, "/env//x/", QStringLiteral("/env/x") },
        { { QStringLiteral("kuv"), QStringLiteral("--home") }, "/env", QStringLiteral("/env") },
        { { QStringLiteral("kuv") }, "", exeDir },
        { { QStringLiteral("kuv") }, nullptr, exeDir },
    };
    for (const FolderCase &c : cases) {
        EnvironmentGuard home("KUV_HOME", c.kuvHome);
        EXPECT_EQ(programFolder(c.arguments), c.expected) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(ProgramFolder, DevelopmentFolderIsUnsetByDefault)
{
    {
        // The inner block ends this guard before the next one takes over the same variable.
        EnvironmentGuard dev("KUV_DEV_HOME", nullptr);
        EXPECT_EQ(developmentFolder(), QString());
    }
    EnvironmentGuard dev("KUV_DEV_HOME", "/home/dev/kuv");
    EXPECT_EQ(developmentFolder(), QStringLiteral("/home/dev/kuv"));
}

} // namespace
