#include "common/cafekey.h"
#include "common/ctlreg.h"
#include "common/passwordhash.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/webcertificate.h"
#include "support/testpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kuv;

namespace {

struct ProgramRun
{
    // Stays -1 when the program did not end normally, a value that no finished run reports.
    int exitCode = -1;
    QString out;
    QString err;
};

QString upgradeBinary()
{
    return kuvBinaryDir() + QStringLiteral("/upgrade/kuvupgrade");
}

// Runs the program to its end and collects what it wrote. Entries in extra are laid over the
// environment of the test itself.
ProgramRun runUpgrade(const QStringList &arguments, const QProcessEnvironment &extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables are removed so that settings on the developer's machine cannot reach the
    // program. This has to come before insert(extra), or values a test passes on purpose would be
    // removed too.
    env.remove(QStringLiteral("KUV_HOME"));
    env.remove(QStringLiteral("KUV_ADMIN_PASSWORD"));
    env.insert(extra);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(upgradeBinary(), arguments);
    ProgramRun run;
    // The wait also fails when the program could not be started; the second condition catches a
    // crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "kuvupgrade did not finish: " << process.errorString().toStdString();
        process.kill();
        // Waits for the killed process to be gone, since a QProcess should not be destroyed while
        // its program still runs.
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Returns the stored hash, not a plain password; it is empty if no admin row could be read.
QString storedAdminPassword(const QString &databasePath)
{
    const QString connection = QStringLiteral("kuvupgrade-test");
    QString stored;
    {
        QString error;
        const QSqlDatabase db = openSqliteDatabase(connection, databasePath, &error);
        EXPECT_TRUE(db.isValid()) << error.toStdString();
        auto users = runQuery(db, QStringLiteral("SELECT PASSWORD FROM USERS WHERE USERNAME = ?"),
                              {QStringLiteral("admin")});
        // The block closes after this, so query and handle are gone before the connection is
        // closed.
        if (users && users->next())
            stored = users->value(0).toString();
    }
    closeDatabase(connection);
    return stored;
}

class KuvUpgradeProgram : public ::testing::Test
{
protected:
    // Stops early with the path when the program has not been built, instead of letting each run
    // fail to start.
    void SetUp() override { ASSERT_TRUE(QFileInfo(upgradeBinary()).isExecutable()) << upgradeBinary().toStdString(); }

    QTemporaryDir m_home;
    // Holds for a home folder without a var.ini, where the default name applies.
    QString databasePath() const { return m_home.filePath(QStringLiteral("kuv.db")); }
};

// The default rate is taken from the command line as typed; one that is no rate creates
// nothing.
TEST_F(KuvUpgradeProgram, CreatesWithTheDefaultRatePerHourGiven)
{
    const ProgramRun refused = runUpgrade({QStringLiteral("--create"), QStringLiteral("--home"),
                                           m_home.path(), QStringLiteral("--admin-password"),
                                           QStringLiteral("pw"), QStringLiteral("--rate-per-hour"),
                                           QStringLiteral("twenty")});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(databasePath()));

    const ProgramRun run = runUpgrade({QStringLiteral("--create"), QStringLiteral("--home"), m_home.path(),
                                       QStringLiteral("--admin-password"), QStringLiteral("pw"),
                                       QStringLiteral("--rate-per-hour"), QStringLiteral("25.5")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("default rate per hour (RATEPERHR): 25.5\n")));
    QString error;
    {
        const QSqlDatabase db = openSqliteDatabase(QStringLiteral("rate"), databasePath(), &error);
        ASSERT_TRUE(db.isValid()) << error.toStdString();
        auto rate = runQuery(db, QStringLiteral("SELECT VAL FROM INITVAR WHERE ID = 'RATEPERHR'"));
        ASSERT_TRUE(rate && rate->next());
        EXPECT_EQ(rate->value(0).toString(), QStringLiteral("25.5"));
    }
    closeDatabase(QStringLiteral("rate"));
}

TEST_F(KuvUpgradeProgram, CreatesWithGivenPasswordAndPrintsNoPassword)
{
    const ProgramRun run = runUpgrade({QStringLiteral("--create"), QStringLiteral("--home"), m_home.path(),
                                QStringLiteral("--admin-password"), QStringLiteral(" given pw ")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString registry = m_home.filePath(QStringLiteral("registry.reg"));
    // The web certificate made for the café, with the fingerprints a browser is checked by.
    const Result<std::optional<kuv::WebCertificate>> certificate = kuv::WebCertificate::readFrom(m_home.path());
    ASSERT_TRUE(certificate.ok() && certificate->has_value()) << certificate.error().toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Created café database %1\ndefault rate per hour (RATEPERHR): 0\ncafé key kept in %2; print it for the "
                                      "stations with kuv --station-key\nweb certificate kept in %3\n"
                                      "web certificate SHA-256: %4\nweb authority SHA-256: %5\n")
                           .arg(databasePath(), registry, m_home.filePath(kuv::WebCertificate::CERTIFICATE_FILE),
                                (*certificate)->fingerprint(),
                                kuv::WebCertificate::fingerprintOf((*certificate)->authority())));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_TRUE(verifyPassword(storedAdminPassword(databasePath()), QStringLiteral("given pw")));
    // The new café's key and the certificate's, for their owner's eyes only.
    EXPECT_EQ(QFileInfo(m_home.filePath(kuv::WebCertificate::KEY_FILE)).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(CafeKey::fromRegistry(ctlReg(registry), CafeKey::SERVER_KEY_PATH));
    EXPECT_EQ(QFileInfo(registry).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST_F(KuvUpgradeProgram, GeneratedPasswordIsPrintedOnceAndWorks)
{
    const ProgramRun run = runUpgrade({QStringLiteral("--create"), QStringLiteral("--home"), m_home.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // MultilineOption lets ^ and $ match at each line, so the password line is found among the
    // others. The group captures just the twelve characters after the label.
    static const QRegularExpression LINE(QStringLiteral("^admin password: (\\S{12})$"),
                                         QRegularExpression::MultilineOption);
    QStringList passwords;
    for (auto it = LINE.globalMatch(run.out); it.hasNext();)
        passwords << it.next().captured(1);
    ASSERT_EQ(passwords.size(), 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Created café database %1\n").arg(databasePath())));
    EXPECT_TRUE(verifyPassword(storedAdminPassword(databasePath()), passwords.first()));
    // The password belongs on standard output alone; error output often ends up in logs.
    EXPECT_FALSE(run.err.contains(passwords.first()));
}

TEST_F(KuvUpgradeProgram, PasswordAndFolderFromEnvironment)
{
    // Holds only these two entries, as runUpgrade adds the rest. The command line names neither
    // folder nor password, so both must come from here.
    QProcessEnvironment env;
    env.insert(QStringLiteral("KUV_HOME"), m_home.path());
    env.insert(QStringLiteral("KUV_ADMIN_PASSWORD"), QStringLiteral("from-env"));
    const ProgramRun run = runUpgrade({QStringLiteral("--create")}, env);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("admin password")));
    EXPECT_TRUE(verifyPassword(storedAdminPassword(databasePath()), QStringLiteral("from-env")));
}

TEST_F(KuvUpgradeProgram, SecondCreateFailsAndKeepsTheDatabase)
{
    const QStringList arguments{QStringLiteral("--create"), QStringLiteral("--home"), m_home.path(),
                                QStringLiteral("--admin-password"), QStringLiteral("first")};
    ASSERT_EQ(runUpgrade(arguments).exitCode, 0);
    // No password is given this time, so the empty output checked below also shows that none was
    // generated and printed before the refusal.
    const ProgramRun again = runUpgrade({QStringLiteral("--create"), QStringLiteral("--home"), m_home.path()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.out.isEmpty()) << again.out.toStdString();
    EXPECT_TRUE(again.err.contains(QStringLiteral("already exists"))) << again.err.toStdString();
    // The first password must still open the admin account, which shows that the existing row was
    // not replaced.
    EXPECT_TRUE(verifyPassword(storedAdminPassword(databasePath()), QStringLiteral("first")));
}

TEST_F(KuvUpgradeProgram, WithoutCreateShowsUsage)
{
    const ProgramRun run = runUpgrade({QStringLiteral("--home"), m_home.path()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--create"))) << run.err.toStdString();
    // Wrong usage must leave nothing behind, neither a database nor a var.ini.
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
    EXPECT_FALSE(QFileInfo::exists(m_home.filePath(QStringLiteral("var.ini"))));
}

} // namespace
