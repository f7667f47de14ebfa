// Two operators' shifts on one evening: bills (with change, with a balance left owing, one
// saved before any shift), ticket sales and other charges, each shift's figures worked out
// by hand; who may open, close and see which shift.

#include "server/billing/bill.h"
#include "server/billing/inventoryposting.h"
#include "server/billing/othersdesclist.h"
#include "server/shifts/shiftdesk.h"
#include "server/shifts/shiftreport.h"
#include "server/shifts/shifttable.h"
#include "server/reports/reportlines.h"
#include "server/tickets/ticketbatch.h"

#include "../billing/billfixture.h"

using namespace kuv;

namespace {

Money amount(double value)
{
    return *Money::fromDouble(value);
}

struct ShiftEveningTest : testing::Test, BillFixture {
    OthersDescList descriptions{cafe.db()};
    NoInventoryPosting posting;
    ShiftDesk desk{cafe.db(), clock, &log};

    void at(int hour, int minute)
    {
        clock.setNow(QDateTime(QDate(2026, 12, 13), QTime(hour, minute)));
    }

    // The operator saves the bill of a stopped station with the cash handed over.
    void saveBill(const QString &operatorName, qint64 station, const char *cash)
    {
        session.userName = operatorName;
        Bill bill{context, descriptions, posting};
        bill.open(station);
        ASSERT_EQ(bill.save(QLatin1String(cash)).outcome, SaveOutcome::Saved);
    }

    void sellTickets(const QString &operatorName, int count, double price)
    {
        TicketBatchTerms terms{count, 60, price, QDate(), operatorName, clock.now()};
        QString error;
        ASSERT_TRUE(makeTicketBatch(cafe.db(), cafe.db(), terms, &error)) << error.toStdString();
    }

    Shift opened(const QString &user, double openingFloat)
    {
        const Result<Shift> shift = desk.open(user, amount(openingFloat));
        EXPECT_TRUE(shift) << shift.error().toStdString();
        return shift ? *shift : Shift();
    }

    ShiftAccount closed(const QString &user, qint64 id, double counted)
    {
        const Result<ShiftAccount> account = desk.close(user, id, amount(counted));
        EXPECT_TRUE(account) << account.error().toStdString();
        return account ? *account : ShiftAccount();
    }
};

struct Expected {
    int bills;
    double billsTotal;
    int ticketSales;
    double ticketsTotal;
    int otherCharges;
    double otherChargesTotal;
    double cashTaken;
    double changeGiven;
    double balanceOwed;
    double expected;
    double difference;
    int carriedIn;
};

void expectFigures(const ShiftAccount &account, const Expected &e)
{
    const ShiftFigures &f = account.figures;
    EXPECT_EQ(f.bills, e.bills);
    EXPECT_EQ(f.billsTotal, amount(e.billsTotal));
    EXPECT_EQ(f.ticketSales, e.ticketSales);
    EXPECT_EQ(f.ticketsTotal, amount(e.ticketsTotal));
    EXPECT_EQ(f.otherCharges, e.otherCharges);
    EXPECT_EQ(f.otherChargesTotal, amount(e.otherChargesTotal));
    EXPECT_EQ(f.cashTaken, amount(e.cashTaken));
    EXPECT_EQ(f.changeGiven, amount(e.changeGiven));
    EXPECT_EQ(f.balanceOwed, amount(e.balanceOwed));
    EXPECT_EQ(f.expected, amount(e.expected));
    EXPECT_EQ(account.difference(), amount(e.difference));
    EXPECT_EQ(f.carriedIn, e.carriedIn);
}

TEST_F(ShiftEveningTest, TwoShiftsCountTheirOwnCashAndAFloatingBillGoesToTheNext)
{
    const qint64 pc1 = addStation(QStringLiteral("PC01"), Running::No);
    const qint64 pc2 = addStation(QStringLiteral("PC02"), Running::No);
    const qint64 pc3 = addStation(QStringLiteral("PC03"), Running::No);

    // 17:55, before any shift: 30 owed, 50 handed over, 20 back.
    at(17, 55);
    addUsage(QStringLiteral("PC03"), 30);
    saveBill(QStringLiteral("maria"), pc3, "50");
    EXPECT_EQ(*ShiftTable::waitingCashRecords(cafe.db()), 1);
    EXPECT_FALSE(*desk.shiftIsOpen());

    at(18, 0);
    const Shift maria = opened(QStringLiteral("maria"), 500);
    // One drawer: a second shift waits until this one is closed.
    EXPECT_FALSE(desk.open(QStringLiteral("jose"), amount(300)));

    // 18:30: 12.50 + 7.50 of usage and a charge of 60 make 80; 100 handed over, 20 back.
    at(18, 30);
    addUsage(QStringLiteral("PC01"), 12.50);
    addUsage(QStringLiteral("PC01"), 7.50);
    addCharge(QStringLiteral("PC01"), QStringLiteral("Scanning"), 2, 30, 60);
    saveBill(QStringLiteral("maria"), pc1, "100");
    // 19:00: two tickets of 25.
    at(19, 0);
    sellTickets(QStringLiteral("maria"), 2, 25);
    // 20:00: 40 owed, 30 handed over: a balance of 10 left owing, no change.
    at(20, 0);
    addUsage(QStringLiteral("PC02"), 40);
    saveBill(QStringLiteral("maria"), pc2, "30");

    // Cash taken 50 + 100 + 25 + 25 + 30 = 230, change 20 + 20 = 40: 500 + 230 - 40 = 690.
    at(20, 59);
    const Result<ShiftAccount> running = desk.currentAccount(QStringLiteral("maria"));
    ASSERT_TRUE(running) << running.error().toStdString();
    EXPECT_EQ(running->figures.expected, amount(690));
    EXPECT_FALSE(running->difference());
    EXPECT_FALSE(desk.close(QStringLiteral("jose"), maria.id, amount(690)));

    at(21, 0);
    const ShiftAccount mariaClosed = closed(QStringLiteral("maria"), maria.id, 680);
    expectFigures(mariaClosed, {3, 150, 2, 50, 1, 60, 230, 40, 10, 690, -10, 1});
    EXPECT_EQ(mariaClosed.cash.size(), 5);

    at(21, 5);
    const Shift jose = opened(QStringLiteral("jose"), 300);
    // 21:30: 15 of usage and 4 prints at 5 make 35; 50 handed over, 15 back.
    at(21, 30);
    addUsage(QStringLiteral("PC01"), 15);
    addCharge(QStringLiteral("PC01"), QStringLiteral("Printing"), 4, 5, 20);
    saveBill(QStringLiteral("jose"), pc1, "50");
    at(22, 0);
    sellTickets(QStringLiteral("jose"), 1, 25);
    // 300 + 50 + 25 - 15 = 360.
    at(23, 0);
    const ShiftAccount joseClosed = closed(QStringLiteral("jose"), jose.id, 360);
    expectFigures(joseClosed, {1, 35, 1, 25, 1, 20, 75, 15, 0, 360, 0, 0});

    // Each cash record belongs to the one shift that counted it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH WHERE SHIFT = ?", {maria.id}), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH WHERE SHIFT = ?", {jose.id}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH WHERE SHIFT IS NULL"), 0);
    // The stored figures are those worked out.
    EXPECT_EQ(value("SELECT EXPECTED FROM SHIFTS WHERE ID = ?", {maria.id}).toDouble(), 690);
    EXPECT_EQ(value("SELECT COUNTED FROM SHIFTS WHERE ID = ?", {maria.id}).toDouble(), 680);
}

TEST_F(ShiftEveningTest, TheChiefSeesEveryShiftAndOthersTheirOwn)
{
    at(9, 0);
    const Shift maria = opened(QStringLiteral("maria"), 100);
    closed(QStringLiteral("maria"), maria.id, 100);
    const Shift jose = opened(QStringLiteral("jose"), 100);
    // The chief closes anybody's shift.
    closed(QStringLiteral("admin"), jose.id, 90);

    const QDate day(2026, 12, 13);
    EXPECT_EQ(desk.list(QStringLiteral("admin"), day)->size(), 2);
    ASSERT_EQ(desk.list(QStringLiteral("maria"), day)->size(), 1);
    EXPECT_EQ(desk.list(QStringLiteral("maria"), day)->first().id, maria.id);
    EXPECT_TRUE(desk.list(QStringLiteral("maria"), day.addDays(1))->isEmpty());
    EXPECT_FALSE(desk.account(QStringLiteral("maria"), jose.id));
    EXPECT_TRUE(desk.account(QStringLiteral("jose"), jose.id));
    EXPECT_EQ(value("SELECT CLOSEDBY FROM SHIFTS WHERE ID = ?", {jose.id}).toString(), QStringLiteral("admin"));
    // A closed shift is not closed again.
    EXPECT_FALSE(desk.close(QStringLiteral("admin"), jose.id, amount(90)));
}

TEST_F(ShiftEveningTest, TheReportPrintsEachShiftWithItsFigures)
{
    const qint64 pc1 = addStation(QStringLiteral("PC01"), Running::No);
    at(18, 0);
    const Shift maria = opened(QStringLiteral("maria"), 500);
    addUsage(QStringLiteral("PC01"), 80);
    saveBill(QStringLiteral("maria"), pc1, "100");
    const ShiftAccount account = closed(QStringLiteral("maria"), maria.id, 575);

    const ReportContent report = shiftReport({account}, shiftReportTitle(account.shift));
    const QString text = ReportLines(report).text();
    for (const char *line : {"Opening float\t\t\t500.00", "Cash taken\t\t\t100.00", "Change given\t\t\t20.00",
                             "Expected cash\t\t\t580.00", "Counted cash\t\t\t575.00", "Difference\t\t\t-5.00"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PC01"))) << text.toStdString();
}

} // namespace
