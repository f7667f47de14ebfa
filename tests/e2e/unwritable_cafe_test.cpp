// `kuv --headless` started on a café database it cannot write: one that another program
// keeps locked, or a read-only file. The server waits out the lock's busy timeout, tells the
// administrator why it cannot start, and ends with its start-up failure code, leaving the
// database as it was; once the database can be written again it starts.

#include "server/core/db/sqlrunner.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <csignal>
#include <unistd.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QString KUV = u"server/kuv"_s;
constexpr int EXIT_STARTUP_FAILED = 1;
const QString STARTED = u"kuv: started in"_s;
const QString LOADING_ERROR = u"error: ERROR LOADING SOFTWARE: "_s;
const QString ADVICE = u"Check your manual regarding installation"_s;

// A file that even root cannot write: the immutable attribute (root), else no write
// permission. Given back its old state when the guard goes.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &path)
        : m_path(path)
        , m_asRoot(::geteuid() == 0)
        , m_permissions(QFile::permissions(path))
    {
        if (m_asRoot)
            m_readOnly = QProcess::execute(u"chattr"_s, {u"+i"_s, m_path}) == 0;
        else
            m_readOnly = QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup);
    }

    ~ReadOnlyFile()
    {
        if (!m_readOnly)
            return;
        if (m_asRoot)
            QProcess::execute(u"chattr"_s, {u"-i"_s, m_path});
        else
            QFile::setPermissions(m_path, m_permissions);
    }

    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool isReadOnly() const { return m_readOnly; }

private:
    QString m_path;
    bool m_asRoot;
    QFile::Permissions m_permissions;
    bool m_readOnly = false;
};

class UnwritableCafeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Locks and read-only files are those of a database file; a database server's
        // start-up refusals are its own.
        if (cafe.db().driverName() != u"QSQLITE"_s)
            GTEST_SKIP() << "the café database is not an SQLite file";
        keepServerOnLoopback(cafe.folder());
    }

    QStringList arguments() const { return {u"--home"_s, cafe.folder(), u"--headless"_s}; }

    // Starts kuv and expects it to give up with `reason` told to the administrator.
    void expectRefusedStart(const QString &reason)
    {
        ProgramProcess kuv(KUV, arguments());
        EXPECT_EQ(kuv.waitForExit(), EXIT_STARTUP_FAILED) << kuv.standardError().toStdString();
        const QString told = kuv.standardError();
        EXPECT_TRUE(told.contains(LOADING_ERROR)) << told.toStdString();
        EXPECT_TRUE(told.contains(u"database: The database cannot be written: "_s + reason + u". "_s + ADVICE))
            << told.toStdString();
        EXPECT_FALSE(told.contains(STARTED)) << told.toStdString();
    }

    void expectStartAndStop()
    {
        ProgramProcess kuv(KUV, arguments());
        ASSERT_TRUE(kuv.waitForStderr(STARTED)) << kuv.standardError().toStdString();
        kuv.sendSignal(SIGTERM);
        EXPECT_EQ(kuv.waitForExit(), 0) << kuv.standardError().toStdString();
    }

    QString timerInterval()
    {
        auto query = runQuery(cafe.db(), u"SELECT VAL FROM INITVAR WHERE ID = 'TIMERINTERVAL'"_s);
        return query && query->next() ? query->value(0).toString() : QString();
    }

    TempCafe cafe;
};

TEST_F(UnwritableCafeTest, ADatabaseLockedByAnotherProgramEndsTheStartWithTheReason)
{
    // Another program in the middle of a write: it holds the write lock throughout.
    ASSERT_TRUE(cafe.db().transaction());
    QString error;
    ASSERT_TRUE(succeeded(runStatement(cafe.db(), u"UPDATE INITVAR SET VAL = '7000' WHERE ID = 'TIMERINTERVAL'"_s), &error))
        << error.toStdString();

    expectRefusedStart(u"another program kept it locked for 5 seconds (database is locked)"_s);

    // The other program's write is still its own to finish.
    ASSERT_TRUE(cafe.db().commit());
    EXPECT_EQ(timerInterval(), u"7000"_s);
    expectStartAndStop();
}

TEST_F(UnwritableCafeTest, AReadOnlyDatabaseEndsTheStartWithTheReason)
{
    const QString before = timerInterval();
    {
        const ReadOnlyFile readOnly(cafe.databasePath());
        if (!readOnly.isReadOnly())
            GTEST_SKIP() << "this file system cannot make the database read-only (chattr +i)";
        expectRefusedStart(u"the file or its folder is read-only (attempt to write a readonly database)"_s);
    }
    EXPECT_EQ(timerInterval(), before);
    expectStartAndStop();
}

} // namespace
