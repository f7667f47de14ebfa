// The quick bill: its menu test and amounts, the CASH row and the paid usage record written
// together (or neither), the saves that write nothing, and the window: its fields, the
// change while typing, Enter that saves whatever the button says, and no tick while it is open.

#include "server/console/frmquickbill.h"
#include "server/billing/quickbill.h"
#include "server/stations/pausestation.h"
#include "server/stations/stationstatus.h"
#include "support/refusingtrigger.h"
#include "support/stationfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Both figures must be above zero: 12 minutes used of 60 set is offered, and clearing either one
// withdraws the offer.
TEST(QuickBillOffered, OnlyForAStationWithMinutesUsedAndSet)
{
    PcRow station;
    station.used = 12;
    station.setMin = 60;
    EXPECT_TRUE(quickBillOffered(station));
    station.used = 0;
    EXPECT_FALSE(quickBillOffered(station));
    station.used = 12;
    station.setMin = 0;
    EXPECT_FALSE(quickBillOffered(station));
}

class QuickBillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A minimum of 0 percent keeps the minimum charge out of the amounts unless a case sets
        // its own. The default rate of 25 differs from the station's usual 20, so a mix-up of the
        // two shows in the figures.
        f.setVariable(u"MINIMUM_%_RATEPERHR"_s, u"0"_s);
        f.setVariable(u"RATEPERHR"_s, u"25"_s);
        f.session.userName = u"maria"_s;
    }

    // PC05, running for 95 minutes of which 5 paused, at 20 an hour, 10 paid in advance.
    qint64 runningStation(double ratePerHour = 20)
    {
        // The figures used throughout follow from this row: 95 - 5 = 90 minutes at 20 an hour is
        // 30.00, and with 10 paid in advance 20.00 is still owed.
        return f.addStationInUse(u"PC05"_s, 95,
                                 {{PcColumn::SETMIN, 120}, {PcColumn::USED, 95},
                                  {PcColumn::REMAIN, 25}, {PcColumn::PAUSEMIN, 5},
                                  {PcColumn::RATEPERHOUR, ratePerHour}, {PcColumn::ADVPAY, 10}});
    }

    // Ordered by ID, so that index 0 is the oldest row.
    QList<QVariantMap> cashRows() const { return f.rowsOf(u"SELECT * FROM CASH ORDER BY ID"_s, {}); }

    void refuseInserts(const char *table) const
    {
        refuseChange(f.cafe.db(), QLatin1String(table), QStringLiteral("INSERT"));
    }

    StationFixture f;
};

struct AmountCase {
    const char *name;
    double used, pauseMin, ratePerHour;
    // Percentage of the hourly rate charged at the least: 50 at a rate of 20 gives 10.00, even if
    // the minutes used come to less.
    const char *minimumPercent;
    const char *amount;   // the usage amount: what the usage record then holds
    const char *rounding; // the rounding line of the whole total
    const char *total;
};

// GoogleTest finds this overload through the argument's type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const AmountCase &c, std::ostream *os)
{
    *os << c.name;
}

class QuickBillAmount : public QuickBillTest, public ::testing::WithParamInterface<AmountCase>
{
};

TEST_P(QuickBillAmount, TakesWhatTheUsageRecordCharges)
{
    const AmountCase &c = GetParam();
    // Has to be set before the bill is opened, as it replaces the 0 from SetUp and the figures are
    // worked out in open().
    f.setVariable(u"MINIMUM_%_RATEPERHR"_s, QString::fromLatin1(c.minimumPercent));
    const qint64 id = f.addStationInUse(u"PC05"_s, c.used,
                                        {{PcColumn::SETMIN, 120}, {PcColumn::USED, c.used},
                                         {PcColumn::REMAIN, 120 - c.used},
                                         {PcColumn::PAUSEMIN, c.pauseMin},
                                         {PcColumn::RATEPERHOUR, c.ratePerHour}});
    QuickBill bill(f.context, f.operations);
    const std::optional<QuickBillFigures> figures = bill.open(id);
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->usageAmount.text(NumberMask::Fixed2), QLatin1String(c.amount));
    EXPECT_EQ(figures->rounding.text(NumberMask::Fixed2), QLatin1String(c.rounding));
    EXPECT_EQ(figures->total().text(NumberMask::Fixed2), QLatin1String(c.total));

    // 100 covers the highest total of the cases, 38.00. A total that was merely rounded down to
    // 0.00 is saved as well: one minute at 30 an hour still gives a usage record of 0.50 and a
    // CASH row of 0.
    ASSERT_EQ(bill.save(u"100"_s, f.inputs()).outcome, QuickBillOutcome::Saved);
    const QList<QVariantMap> usage = f.usageRecords();
    ASSERT_EQ(usage.size(), 1);
    // Compared as Money, in ten-thousandths, so the record must hold the unrounded usage amount
    // and not the two decimals shown by the mask.
    EXPECT_EQ(Money::fromDouble(usage[0][u"AMOUNT"_s].toDouble()), figures->usageAmount);
    ASSERT_EQ(cashRows().size(), 1);
    EXPECT_EQ(Money::fromDouble(cashRows()[0][u"TOTALAMT"_s].toDouble()), figures->total());
}

// The pause is rounded to whole minutes first: 20.6 becomes 21, and 45 - 21 = 24 minutes at 20 an
// hour is 8.00, where 24.4 minutes would give 8.13. The total is then rounded to a whole amount,
// halves to even, so 0.50 gives 0 and 1.50 gives 2. The rounding line is the total less the exact
// usage: 21 - 20.8333 shows as 0.17. For the minimum, 12 minutes at 20 would be 4.00, but 50
// percent of the rate is 10.00.
const AmountCase AMOUNT_CASES[] = {
    {"PauseDeducted", 95, 5, 20, "0", "30.00", "0.00", "30.00"},
    {"PauseRoundedBeforeDeduction", 45, 20.6, 20, "0", "8.00", "0.00", "8.00"}, // 24 minutes
    {"HalfRoundedToEvenDown", 1, 0, 30, "0", "0.50", "-0.50", "0.00"},
    {"HalfRoundedToEvenUp", 1, 0, 90, "0", "1.50", "0.50", "2.00"},
    {"ToTheCent", 50, 0, 25, "0", "20.83", "0.17", "21.00"},             // 20.8333
    {"NoRateTakesTheDefaultRate", 90, 0, 0, "0", "37.50", "0.50", "38.00"}, // RATEPERHR 25
    {"MinimumCharge", 12, 0, 20, "50", "10.00", "0.00", "10.00"},
};

INSTANTIATE_TEST_SUITE_P(QuickBill, QuickBillAmount, ::testing::ValuesIn(AMOUNT_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickBillTest, SaveWritesTheCashAndThePaidUsageRecordAndStopsTheStation)
{
    const qint64 id = runningStation();
    QuickBill bill(f.context, f.operations);
    const std::optional<QuickBillFigures> figures = bill.open(id);
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->hostName, u"PC05"_s);
    EXPECT_EQ(figures->defaultRate, u"25"_s);
    EXPECT_EQ(figures->usageAmount.text(NumberMask::Fixed2), u"30.00"_s);
    EXPECT_EQ(figures->advancePayment.text(NumberMask::Fixed2), u"10.00"_s);
    // A running station has the button disabled, yet save() below goes through: the flag is for
    // the window and does not guard the save.
    EXPECT_FALSE(figures->saveButtonEnabled);

    // The advance counts as cash received: 50 + 10 = 60, less the total of 30, gives 30 change.
    const QuickBillResult result = bill.save(u"50"_s, f.inputs());

    EXPECT_EQ(result.outcome, QuickBillOutcome::Saved);
    ASSERT_TRUE(result.change.has_value());
    EXPECT_EQ(result.change->text(NumberMask::Fixed2NoLeadingZero), u"30.00"_s);
    const QList<QVariantMap> cash = cashRows();
    ASSERT_EQ(cash.size(), 1);
    EXPECT_EQ(cash[0][u"PCNO"_s].toString(), u"PC05"_s);
    EXPECT_EQ(cash[0][u"ADMIN"_s].toString(), u"maria"_s);
    EXPECT_EQ(cash[0][u"START"_s].toString(), f.when(0));
    EXPECT_DOUBLE_EQ(cash[0][u"TOTALAMT"_s].toDouble(), 30);
    EXPECT_DOUBLE_EQ(cash[0][u"CASHRECV"_s].toDouble(), 60);
    EXPECT_DOUBLE_EQ(cash[0][u"CHANGE"_s].toDouble(), 30);
    const QList<QVariantMap> usage = f.usageRecords();
    ASSERT_EQ(usage.size(), 1);
    EXPECT_EQ(usage[0][u"PAID"_s].toInt(), 1);
    // The minutes are stored net of the pause, 95 - 5, and so agree with the amount beside them.
    EXPECT_DOUBLE_EQ(usage[0][u"USEDMINS"_s].toDouble(), 90);
    EXPECT_DOUBLE_EQ(usage[0][u"AMOUNT"_s].toDouble(), 30);
    EXPECT_TRUE(f.station(id)[u"START"_s].isNull());
    EXPECT_EQ(f.station(id)[u"STATUS"_s].toString(), StationStatus::STOP);
    // Saving stops the station as well, which sends it a single LOCK.
    EXPECT_EQ(f.sender.datagrams(), QList<QByteArray>{"LOCK"});
    // The stop is logged before the bill. The reference is the clock's time, so it can be
    // predicted here as long as the clock is not advanced between the save and this check.
    EXPECT_EQ(f.logMessages(),
              (QStringList{u"Stop -> PC05 Used Minutes 90"_s,
                           u"Bill saved -> PC05 Total 30.00 Ref "_s
                               + f.clock.now().toString(u"MMddyyHHmmss"_s)}));

    // The next stop of any kind is unpaid again.
    f.operations.StartStation(id, 0, f.inputs());
    f.clock.advanceSeconds(20 * 60);
    f.operations.Tick();
    f.operations.StopStation(id, f.inputs());
    ASSERT_EQ(f.usageRecords().size(), 2);
    // The paid mark belongs to the stop made by the quick bill and must not carry over to the
    // station's next usage.
    EXPECT_EQ(f.usageRecords()[1][u"PAID"_s].toInt(), 0);
}

struct NothingWrittenCase {
    const char *name;
    const char *cash;
    double ratePerHour;
    QuickBillOutcome outcome;
    // Cases that leave this out get the same default rate as SetUp; the one for a zero total sets
    // it to 0.
    const char *defaultRate = "25";
};

void PrintTo(const NothingWrittenCase &c, std::ostream *os)
{
    *os << c.name;
}

class NothingWritten : public QuickBillTest, public ::testing::WithParamInterface<NothingWrittenCase>
{
};

TEST_P(NothingWritten, LeavesTheStationRunning)
{
    const NothingWrittenCase &c = GetParam();
    f.setVariable(u"RATEPERHR"_s, QString::fromLatin1(c.defaultRate));
    const qint64 id = runningStation(c.ratePerHour);
    QuickBill bill(f.context, f.operations);
    // save() works on the station that open() has loaded, so the bill has to be open before the
    // cash is tried.
    ASSERT_TRUE(bill.open(id).has_value());

    EXPECT_EQ(bill.save(QString::fromLatin1(c.cash), f.inputs()).outcome, c.outcome);

    EXPECT_TRUE(cashRows().isEmpty());
    EXPECT_TRUE(f.usageRecords().isEmpty());
    // A START that is still set means the usage goes on, and the empty sender below shows that the
    // station was not locked either.
    EXPECT_FALSE(f.station(id)[u"START"_s].isNull());
    EXPECT_TRUE(f.sender.sent.isEmpty());
}

// Cash that is empty, zero, negative or no number counts as no cash. 1e300 does parse as a number
// but lies outside the range of Money, so it is reported as a failure instead. In the zero total
// case a station rate of 0 falls back to the default rate, also 0, so 90 minutes cost nothing
// although 50 was entered.
const NothingWrittenCase NOTHING_WRITTEN_CASES[] = {
    {"EmptyCash", "", 20, QuickBillOutcome::NoCash},
    {"ZeroCash", "0.00", 20, QuickBillOutcome::NoCash},
    {"TextCash", "abc", 20, QuickBillOutcome::NoCash},
    {"NegativeCash", "-5", 20, QuickBillOutcome::NoCash},
    {"ZeroTotal", "50", 0, QuickBillOutcome::NothingOwed, "0"},
    {"CashBeyondAnyAmount", "1e300", 20, QuickBillOutcome::Failed},
};

INSTANTIATE_TEST_SUITE_P(QuickBill, NothingWritten, ::testing::ValuesIn(NOTHING_WRITTEN_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The parameter is the table whose inserts are refused. Trying both tables makes the check
// independent of which row is written first: either way the other one must not remain.
class OneTransaction : public QuickBillTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(OneTransaction, ARefusedWriteLeavesNeitherRowAndTheUsageRunning)
{
    const qint64 id = runningStation();
    refuseInserts(GetParam());
    QuickBill bill(f.context, f.operations);
    ASSERT_TRUE(bill.open(id).has_value());

    const QuickBillResult result = bill.save(u"50"_s, f.inputs());

    EXPECT_EQ(result.outcome, QuickBillOutcome::Failed);
    EXPECT_TRUE(result.message.startsWith(u"The quick bill was not saved: "_s))
        << result.message.toStdString();
    EXPECT_TRUE(cashRows().isEmpty());
    EXPECT_TRUE(f.usageRecords().isEmpty());
    EXPECT_FALSE(f.station(id)[u"START"_s].isNull());
    // The minutes must be the 95 from before the save, so the station's own row is undone together
    // with the two inserts.
    EXPECT_DOUBLE_EQ(f.station(id)[u"USED"_s].toDouble(), 95);
}

INSTANTIATE_TEST_SUITE_P(QuickBill, OneTransaction, ::testing::Values("CASH", "ACCOUNTING"));

// Stopped meanwhile: the stop's unpaid usage record is what the quick bill settles.
TEST_F(QuickBillTest, AStationNoLongerRunningHasItsUnpaidRecordSettled)
{
    const qint64 id = runningStation();
    f.operations.StopStation(id, f.inputs());
    // Drops what the stop itself sent, so that the LOCK expected at the end can come from the save
    // alone.
    f.sender.sent.clear();
    QuickBill bill(f.context, f.operations);
    const std::optional<QuickBillFigures> figures = bill.open(id);
    ASSERT_TRUE(figures.has_value());
    // The button is enabled now that the station no longer runs; its usage is found among the
    // earlier records instead.
    EXPECT_TRUE(figures->saveButtonEnabled);
    ASSERT_EQ(figures->earlier.size(), 1);
    EXPECT_EQ(figures->total().text(NumberMask::Fixed2), u"30.00"_s);

    EXPECT_EQ(bill.save(u"30"_s, f.inputs()).outcome, QuickBillOutcome::Saved);

    ASSERT_EQ(cashRows().size(), 1);
    EXPECT_DOUBLE_EQ(cashRows()[0][u"TOTALAMT"_s].toDouble(), 30);
    // Still one record: the save marks the stop's record as paid and adds no second one for the
    // same usage.
    ASSERT_EQ(f.usageRecords().size(), 1);
    EXPECT_EQ(f.usageRecords()[0][u"PAID"_s].toInt(), 1);
    EXPECT_EQ(f.sender.datagrams(), QList<QByteArray>{"LOCK"});
}

// An older unpaid usage of the station is part of the quick bill: it never waits for the
// next customer's bill.
TEST_F(QuickBillTest, SettlesTheStationsOlderUnpaidUsageWithTheRunningOne)
{
    const qint64 id = runningStation();
    // Written straight into the table as an unpaid usage of the same station that began three
    // hours earlier.
    f.exec(u"INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, AMOUNT, PAID, MEMBERFLAG) "
           "VALUES ('PC05', ?, 2, 0.67, 0, 0)"_s, {f.when(-3 * 3600)});
    QuickBill bill(f.context, f.operations);
    const std::optional<QuickBillFigures> figures = bill.open(id);
    ASSERT_TRUE(figures.has_value());
    // The older record is kept apart from the running usage, whose amount stays 30.00, and the two
    // meet in the total.
    ASSERT_EQ(figures->earlier.size(), 1);
    EXPECT_EQ(figures->usageAmount.text(NumberMask::Fixed2), u"30.00"_s);
    // 0.67 gives 1, then 31; the rounding line holds what the whole numbers added.
    EXPECT_EQ(figures->total().text(NumberMask::Fixed2), u"31.00"_s);
    EXPECT_EQ(figures->rounding.text(NumberMask::Fixed2), u"0.33"_s);

    const QuickBillResult result = bill.save(u"40"_s, f.inputs());
    ASSERT_EQ(result.outcome, QuickBillOutcome::Saved);
    for (const QVariantMap &record : f.usageRecords())
        EXPECT_EQ(record[u"PAID"_s].toInt(), 1);
    EXPECT_DOUBLE_EQ(cashRows()[0][u"TOTALAMT"_s].toDouble(), 31);
    ASSERT_TRUE(result.receipt.has_value());
    // The receipt lines must add up to the rounded total. Here 0.67 and 30.00 make 30.67, so 0.33
    // has to appear among the lines to reach 31.00.
    Money lines;
    for (const ReceiptLine &line : result.receipt->lines)
        lines = *lines.plus(line.amount);
    EXPECT_EQ(lines, result.receipt->total);
}

class QuickBillWindow : public QuickBillTest
{
protected:
    template<typename T>
    T *control(frmQuickBill &window, const char *name) const
    {
        // Looks a control up by object name and type, so renaming one in the window or changing
        // its class breaks these tests. The check is an EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Opens `window` on the station with key `id`.
    static void show(frmQuickBill &window, qint64 id)
    {
        // Loading comes before showing, so the labels are filled when the window appears. A failed
        // ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_TRUE(window.load(id));
        window.show();
    }
    QString text(frmQuickBill &window, const char *label) const
    {
        QLabel *found = control<QLabel>(window, label);
        // A missing label gives an empty text, so the test reports a failed comparison and does
        // not crash.
        return found ? found->text() : QString();
    }
};

// The usage to the cent and the rounding to a whole number add up to the total shown.
TEST_F(QuickBillWindow, ShowsTheRoundingAndTheEarlierUsageItSettles)
{
    const qint64 id = f.addStationInUse(u"PC05"_s, 50,
                                        {{PcColumn::SETMIN, 60}, {PcColumn::USED, 50},
                                         {PcColumn::REMAIN, 10}, {PcColumn::RATEPERHOUR, 25}});
    frmQuickBill window(f.context, f.operations, f.inputs());
    show(window, id);
    EXPECT_EQ(text(window, "lblUsageTotal"), u"20.83"_s);
    EXPECT_EQ(text(window, "lblRounding"), u"0.17"_s);
    EXPECT_EQ(text(window, "lblTotal"), u"21.00"_s);
    // isVisible() is also false for a child of a hidden window, so this check means something only
    // because the window has been shown.
    EXPECT_FALSE(control<QLabel>(window, "lblEarlierUsage")->isVisible());

    f.exec(u"INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, AMOUNT, PAID, MEMBERFLAG) "
           "VALUES ('PC05', ?, 2, 0.67, 0, 0)"_s, {f.when(-3 * 3600)});
    // A second window is opened because the figures are read on loading; the first one was loaded
    // before the older record was added.
    frmQuickBill again(f.context, f.operations, f.inputs());
    show(again, id);
    EXPECT_EQ(text(again, "lblUsageTotal"), u"21.50"_s); // 0.67 + 20.8333
    EXPECT_EQ(text(again, "lblRounding"), u"0.50"_s);     // 1, then 21.8333 gives 22
    EXPECT_EQ(text(again, "lblTotal"), u"22.00"_s);
    EXPECT_TRUE(control<QLabel>(again, "lblEarlierUsage")->isVisible());
}

TEST_F(QuickBillWindow, ShowsTheStationsFiguresWithBillPrintDisabledWhileItRuns)
{
    const qint64 id = runningStation();
    frmQuickBill window(f.context, f.operations, f.inputs());
    show(window, id);

    EXPECT_EQ(window.objectName(), u"frmQuickBill"_s);
    EXPECT_EQ(window.windowTitle(), u"Quick Bill"_s);
    EXPECT_EQ(text(window, "txtHostName"), u"PC05"_s);
    // The field shows the default rate of 25, as its caption says, while the totals below are
    // charged at the station's own 20.
    EXPECT_EQ(control<QLineEdit>(window, "txtRatePerHour")->text(), u"25"_s);
    EXPECT_EQ(text(window, "lblUsageTotal"), u"30.00"_s);
    EXPECT_EQ(text(window, "lblTotal"), u"30.00"_s);
    EXPECT_EQ(text(window, "lblAdvancePayment"), u"10.00"_s);
    EXPECT_TRUE(control<QLineEdit>(window, "txtCashReceived")->text().isEmpty());
    // With no cash entered the balance is the advance less the total, 10 - 30 = -20.
    EXPECT_EQ(text(window, "lblCashReceived"), u"-20.00"_s);
    QPushButton *save = control<QPushButton>(window, "cmdSaveBill");
    EXPECT_EQ(save->text(), u"&Bill/Print"_s);
    EXPECT_FALSE(save->isEnabled());
    for (const char *caption : {"Default Rate/Hour :", "Usage Total :", "Total :",
                                "Advance Payment :", "Cash Received :",
                                "[Change(+)/Balance(-) ]"}) {
        const QList<QLabel *> labels = window.findChildren<QLabel *>();
        EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [&](QLabel *l) {
            return l->text() == QLatin1String(caption);
        })) << caption;
    }
}

TEST_F(QuickBillWindow, ChangeFollowsEveryKeyAndEnterSavesThoughTheButtonIsDisabled)
{
    const qint64 id = runningStation();
    // Created on the heap because closing deletes it through WA_DeleteOnClose; a window on the
    // stack would be destroyed twice.
    auto *window = new frmQuickBill(f.context, f.operations, f.inputs());
    window->setAttribute(Qt::WA_DeleteOnClose);
    // QPointer turns null when the window is deleted, which is how the test learns that it has
    // closed.
    QPointer<frmQuickBill> open = window;
    show(*window, id);
    QLineEdit *cash = control<QLineEdit>(*window, "txtCashReceived");
    cash->setFocus();

    // Each key recalculates: 5 + 10 - 30 = -15, then 50 + 10 - 30 = 30.
    QTest::keyClick(cash, Qt::Key_5);
    EXPECT_EQ(text(*window, "lblCashReceived"), u"-15.00"_s);
    QTest::keyClick(cash, Qt::Key_0);
    EXPECT_EQ(text(*window, "lblCashReceived"), u"30.00"_s);
    QTest::keyClick(cash, Qt::Key_Return);

    // Deletion on close is deferred to the event loop, so the test has to let events run, for at
    // most five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 5000));
    ASSERT_EQ(cashRows().size(), 1);
    EXPECT_DOUBLE_EQ(cashRows()[0][u"CHANGE"_s].toDouble(), 30);
    EXPECT_EQ(f.usageRecords().size(), 1);
    // The save is logged and its receipt issued (printed, or a PDF where there is no printer).
    ASSERT_FALSE(f.logMessages().isEmpty());
    EXPECT_TRUE(f.logMessages().last().startsWith(u"Bill saved -> PC05 Total 30.00 Ref "_s))
        << f.logMessages().join(u'|').toStdString();
    EXPECT_TRUE(f.status.text().startsWith(u"Bill saved; "_s)) << f.status.text().toStdString();
}

TEST_F(QuickBillWindow, NoTickWhileOpenEvenWhenAnotherOperationEnds)
{
    const qint64 id = runningStation();
    // The tick is switched on first, so that the window has something to hold back and to give
    // back.
    f.tick.switchOn();
    {
        frmQuickBill window(f.context, f.operations, f.inputs());
        show(window, id);
        EXPECT_FALSE(f.tick.isOn());
        // A request or the web console changes a station meanwhile and switches the tick on.
        PauseStation(f.context, id);
        // This ends while the window is still open, and the tick must stay off until the window
        // itself closes.
        f.operations.SelectRate(id, *Money::fromWhole(30));
        EXPECT_FALSE(f.tick.isOn());

        window.reject();
        EXPECT_TRUE(f.tick.isOn());
    }
    // Checked again outside the block, after the window's destruction: closing has already given
    // the tick back, and the destructor must not disturb it.
    EXPECT_TRUE(f.tick.isOn());
    EXPECT_TRUE(cashRows().isEmpty());
}

TEST_F(QuickBillWindow, CashZeroClosesWithoutWriting)
{
    const qint64 id = runningStation();
    f.tick.switchOn();
    frmQuickBill window(f.context, f.operations, f.inputs());
    show(window, id);
    control<QLineEdit>(window, "txtCashReceived")->setText(u"0"_s);

    // Called directly, without a key or the button, so the result rests on the field's text alone.
    window.saveBill();

    EXPECT_FALSE(window.isVisible());
    // The window closes although nothing was saved, so the last outcome is what tells this apart
    // from a saved bill.
    EXPECT_EQ(window.lastOutcome(), QuickBillOutcome::NoCash);
    EXPECT_TRUE(cashRows().isEmpty());
    EXPECT_TRUE(f.tick.isOn());
}

} // namespace
