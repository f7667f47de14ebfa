// A console killed (SIGKILL) while it saves bills, then `kuv --headless` started again on the
// same café database: every bill is either saved whole (its usage records and other charges
// paid, one CASH row) or not at all (nothing paid, no CASH row), never in part and never
// twice; saving the bills again afterwards settles each of them exactly once.
//
// The console is this test program run a second time as a child process, with only the test
// `BillSavingConsole.*` and KUV_BILL_CAFE naming the café database: it works the Billing tab
// off screen as an operator does (selects a station, types the cash, presses Enter) for every
// station that still owes, and says "saving PCnn" and "saved PCnn" on standard error around
// each save so the killer knows when a save is under way.

#include "server/console/billinginstaller.h"
#include "server/core/db/cafeconnection.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"

#include "billfixture.h"
#include "billopening.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const char *const CAFE_VARIABLE = "KUV_BILL_CAFE";
const QString CHILD_CONNECTION = u"bill-saving-console"_s;
const QString KUV = u"server/kuv"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
constexpr int STATIONS = 8;
// Enough rows that a save takes tens of milliseconds, so kills land inside saves.
constexpr int USAGE_ROWS = 3000;
constexpr int CHARGE_ROWS = 300;
// Whole amounts: a bill's totals are rounded to whole amounts as they are added up.
constexpr double USAGE_AMOUNT = 2;
constexpr double CHARGE_AMOUNT = 3;
// Kill points: this many milliseconds after the console said it started a save.
const int KILL_DELAYS_MS[] = {0, 10, 20, 30, 40, 50};
constexpr int CONSOLE_WAIT_MS = 60000;

QString pcNo(int i)
{
    return u"PC%1"_s.arg(i + 1, 2, 10, QLatin1Char('0'));
}

qint64 countIn(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    auto query = runQuery(db, sql, values);
    return query && query->next() ? query->value(0).toLongLong() : -1;
}

// What a station's bill has written so far.
struct BillState {
    qint64 paidUsage = 0;
    qint64 unpaidUsage = 0;
    qint64 paidCharges = 0;
    qint64 unpaidCharges = 0;
    qint64 cashRows = 0;

    static BillState of(const QSqlDatabase &db, const QString &pcNo)
    {
        const auto rows = [&](const QString &sql) { return countIn(db, sql, {pcNo}); };
        BillState state;
        state.paidUsage = rows(u"SELECT COUNT(*) FROM ACCOUNTING WHERE PCNO = ? AND PAID <> 0"_s);
        state.unpaidUsage = rows(u"SELECT COUNT(*) FROM ACCOUNTING WHERE PCNO = ? AND PAID = 0"_s);
        state.paidCharges = rows(u"SELECT COUNT(*) FROM BILLOTHERS WHERE PCNO = ? AND PAID <> 0"_s);
        state.unpaidCharges = rows(u"SELECT COUNT(*) FROM BILLOTHERS WHERE PCNO = ? AND PAID = 0"_s);
        state.cashRows = rows(u"SELECT COUNT(*) FROM CASH WHERE PCNO = ?"_s);
        return state;
    }

    bool saved() const { return unpaidUsage == 0 && unpaidCharges == 0 && cashRows == 1; }
    bool untouched() const { return paidUsage == 0 && paidCharges == 0 && cashRows == 0; }
};

std::ostream &operator<<(std::ostream &out, const BillState &s)
{
    return out << "usage paid " << s.paidUsage << "/unpaid " << s.unpaidUsage << ", charges paid "
               << s.paidCharges << "/unpaid " << s.unpaidCharges << ", CASH rows " << s.cashRows;
}

void say(const char *what, const QString &pcNo, qint64 ms = 0)
{
    std::fprintf(stderr, "%s %s (%lld ms)\n", what, qPrintable(pcNo), ms);
    std::fflush(stderr);
}

// The café of the console: the one KUV_BILL_CAFE names, else one of its own. Set up before
// the console is built on it.
struct ConsoleCafe : BillFixture {
    ConsoleCafe()
    {
        if (qEnvironmentVariableIsSet(CAFE_VARIABLE)) {
            QString error;
            const QSqlDatabase db
                = openSqliteDatabase(CHILD_CONNECTION, qEnvironmentVariable(CAFE_VARIABLE), &error);
            EXPECT_TRUE(db.isValid()) << error.toStdString();
            context.cafe = context.account = context.inventory = db;
        }
    }

    ~ConsoleCafe()
    {
        context.cafe = context.account = context.inventory = QSqlDatabase();
        if (QSqlDatabase::contains(CHILD_CONNECTION))
            QSqlDatabase::removeDatabase(CHILD_CONNECTION);
    }
};

struct BillSavingConsole : testing::Test, ConsoleCafe {
    // The stations that owe, in the order of their numbers.
    QList<std::pair<qint64, QString>> stationsThatOwe()
    {
        QList<std::pair<qint64, QString>> owing;
        auto query = runQuery(context.cafe, u"SELECT PCID, PCNO FROM PC WHERE PCNO IN "
                                            "(SELECT PCNO FROM ACCOUNTING WHERE PAID = 0) ORDER BY PCNO"_s);
        while (query && query->next())
            owing.append({query->value(0).toLongLong(), query->value(1).toString()});
        return owing;
    }

    // Selects the station in the station grid, enters the Billing tab, types the cash and
    // presses Enter; says when the Enter goes in and when the save is over.
    void saveBillOf(qint64 stationId, const QString &station)
    {
        ASSERT_NO_FATAL_FAILURE(openBillOf(console, *installed.tab, stationId));
        auto *cash = console.findChild<QLineEdit *>(u"txtCashReceived"_s);
        ASSERT_TRUE(cash && cash->isEnabled());
        cash->setFocus();
        QTest::keyClicks(cash, u"5000"_s);
        QElapsedTimer saving;
        saving.start();
        say("saving", station);
        QTest::keyClick(cash, Qt::Key_Return);
        say("saved", station, saving.elapsed());
    }

    frmMain console{context};
    InstalledBilling installed = installBilling(console, context);
};

TEST_F(BillSavingConsole, SavesTheBillOfEveryStationThatOwes)
{
    if (!qEnvironmentVariableIsSet(CAFE_VARIABLE)) {
        for (int i = 0; i < 3; ++i) {
            addStation(pcNo(i), Running::No);
            addUsage(pcNo(i), USAGE_AMOUNT);
            addCharge(pcNo(i), u"Print"_s, 1, CHARGE_AMOUNT, CHARGE_AMOUNT);
        }
    }
    const auto owing = stationsThatOwe();
    if (!qEnvironmentVariableIsSet(CAFE_VARIABLE)) {
        ASSERT_EQ(owing.size(), 3);
    }
    for (const auto &[id, station] : owing) {
        saveBillOf(id, station);
        EXPECT_TRUE(BillState::of(context.cafe, station).saved()) << BillState::of(context.cafe, station);
    }
    EXPECT_TRUE(stationsThatOwe().isEmpty());
    EXPECT_TRUE(prompter.messages().isEmpty());
}

struct BillSaveKillTest : testing::Test, BillFixture {
    void SetUp() override
    {
        if (cafe.db().driverName() != u"QSQLITE"_s)
            GTEST_SKIP() << "the console is killed on an SQLite café; a database server keeps its own "
                            "transactions";
        keepServerOnLoopback(cafe.folder());
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {}));
        ASSERT_TRUE(cafe.db().transaction());
        for (int i = 0; i < STATIONS; ++i) {
            addStation(pcNo(i), Running::No);
            for (int row = 0; row < USAGE_ROWS; ++row)
                addUsage(pcNo(i), USAGE_AMOUNT);
            for (int row = 0; row < CHARGE_ROWS; ++row)
                addCharge(pcNo(i), u"Print"_s, 1, CHARGE_AMOUNT, CHARGE_AMOUNT);
        }
        ASSERT_TRUE(cafe.db().commit());
    }

    std::unique_ptr<ProgramProcess> startConsole()
    {
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(CAFE_VARIABLE), cafe.databasePath());
        const QString self = QDir(builtProgram(QString())).relativeFilePath(QCoreApplication::applicationFilePath());
        return std::make_unique<ProgramProcess>(self, QStringList{u"--gtest_filter=BillSavingConsole.*"_s}, env);
    }

    // kuv started again on the database and stopped, so its start-up has run over it.
    void restartKuv()
    {
        ProgramProcess kuv(KUV, {u"--home"_s, cafe.folder(), u"--headless"_s});
        ASSERT_TRUE(kuv.waitForStderr(u"kuv: started in"_s)) << kuv.standardError().toStdString();
        kuv.sendSignal(SIGTERM);
        EXPECT_EQ(kuv.waitForExit(), 0) << kuv.standardError().toStdString();
    }

    // Every bill whole or untouched; the number saved.
    int expectEveryBillWholeOrUntouched()
    {
        int saved = 0;
        for (int i = 0; i < STATIONS; ++i) {
            const BillState state = BillState::of(cafe.db(), pcNo(i));
            EXPECT_TRUE(state.saved() || state.untouched()) << pcNo(i).toStdString() << ": " << state;
            if (state.saved()) {
                EXPECT_EQ(state.paidUsage, USAGE_ROWS) << pcNo(i).toStdString();
                EXPECT_EQ(state.paidCharges, CHARGE_ROWS) << pcNo(i).toStdString();
                ++saved;
            }
        }
        return saved;
    }
};

TEST_F(BillSaveKillTest, ABillSaveCutShortIsSavedWholeOrNotAtAll)
{
    int killsDuringASave = 0;
    for (const int delay : KILL_DELAYS_MS) {
        SCOPED_TRACE(delay);
        auto console = startConsole();
        ASSERT_TRUE(console->waitForStderr(u"saving PC"_s, CONSOLE_WAIT_MS)) << console->standardError().toStdString();
        if (delay > 0)
            ProgramProcess::waitUntil([] { return false; }, delay);
        console->sendSignal(SIGKILL);
        ASSERT_EQ(console->waitForExit(), -2) << console->standardOutput().toStdString();
        const QString said = console->standardError();
        killsDuringASave += said.count(u"saving PC"_s) > said.count(u"saved PC"_s) ? 1 : 0;

        restartKuv();
        RecordProperty("saved_after_kill_at_" + std::to_string(delay), expectEveryBillWholeOrUntouched());
    }
    RecordProperty("kills_during_a_save", killsDuringASave);

    // Saving again settles what is left; nothing is paid twice.
    auto console = startConsole();
    EXPECT_EQ(console->waitForExit(CONSOLE_WAIT_MS), 0) << console->standardOutput().toStdString();
    EXPECT_EQ(expectEveryBillWholeOrUntouched(), STATIONS);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH"), STATIONS);
    EXPECT_DOUBLE_EQ(value("SELECT SUM(TOTALAMT) FROM CASH").toDouble(),
                     STATIONS * (USAGE_ROWS * USAGE_AMOUNT + CHARGE_ROWS * CHARGE_AMOUNT));
}

} // namespace
