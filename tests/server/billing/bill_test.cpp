// The bill of a station: what it gathers, its totals and announcement, the other charges
// and their cells, and saving it in one transaction.

#include "server/billing/bill.h"
#include "support/refusingtrigger.h"
#include "server/billing/billsaver.h"
#include "server/core/dateserial.h"
#include "server/billing/inventoryposting.h"
#include "server/billing/othersdesclist.h"
#include "server/billing/usageacknowledgement.h"

#include "billfixture.h"

#include <QSignalSpy>

using namespace kuv;
namespace {

// Records what a save hands to the inventory journal.
class RecordingPosting : public InventoryPosting
{
public:
    // Notes the charge as "description@reference" and reports success, so a save under test is not
    // stopped by the journal. The time and the error text are left alone.
    bool postChargeLine(const OtherCharge &charge, const QString &transactionRef,
                        const QDateTime &, QString *) override
    {
        lines.append(charge.description + QLatin1Char('@') + transactionRef);
        return true;
    }
    // Notes the header as "name sum@reference", the sum with two decimals, for example
    // "PC01Anonymous 80.00@121326130509".
    bool postJournalHeader(Money othersSum, const QString &name, const QString &transactionRef,
                           const QDateTime &, QString *) override
    {
        headers.append(name + QLatin1Char(' ') + othersSum.text(NumberMask::Fixed2)
                       + QLatin1Char('@') + transactionRef);
        return true;
    }
    QStringList lines;
    QStringList headers;
};

// The fixture's database, context and clock are a base class, so they exist before the members
// here. The bill is built from the descriptions and the posting and therefore has to be declared
// after both.
struct BillTest : testing::Test, BillFixture {
    // Several tests compare the announcements collected in `said`, so sound is on from the start.
    BillTest() { announcer.setSoundOn(true); }

    OthersDescList descriptions{cafe.db()};
    RecordingPosting posting;
    Bill bill{context, descriptions, posting};

    // A stopped station "PC01" owing 12.50 + 7.50 of usage and a charge of 60: total 80.
    qint64 addBillOf80(double advancePayment = 0)
    {
        // Leaves three unpaid rows, two of usage and one charge, which the tests count on. The
        // usage passes through a rounding on its way: 12.50 goes to 12, then 12 + 7.50 = 19.50
        // goes to 20.
        const qint64 id = addStation(QStringLiteral("PC01"), Running::No, advancePayment);
        addUsage(QStringLiteral("PC01"), 12.50);
        addUsage(QStringLiteral("PC01"), 7.50);
        addCharge(QStringLiteral("PC01"), QStringLiteral("Scanning"), 2, 30, 60);
        return id;
    }

    // Counts both tables across all stations, so a test that expects 0 or 3 must not leave unpaid
    // rows of another station behind.
    qint64 unpaidRows()
    {
        return count("SELECT COUNT(*) FROM ACCOUNTING WHERE PAID = 0")
            + count("SELECT COUNT(*) FROM BILLOTHERS WHERE PAID = 0");
    }
};

// Unwraps the result of fromDouble without a check, so it is meant for values that are known to
// fit in Money.
Money money(double value)
{
    return *Money::fromDouble(value);
}

} // namespace

TEST_F(BillTest, GathersTheUnpaidAnonymousUsageAndEveryUnpaidChargeOfTheStation)
{
    // The rows that must stay out have amounts that would show in the totals: 30 flagged as a
    // member's, 40 already paid and 99 of PC02 for the usage; a paid 5 and PC02's 7 for the
    // charges. What remains is 20 of usage and 60 + 10 of charges.
    const qint64 id = addStation(QStringLiteral("PC01"), Running::No, 50);
    addUsage(QStringLiteral("PC01"), 12.50);
    addUsage(QStringLiteral("PC01"), 7.50);
    addUsage(QStringLiteral("PC01"), 30, /*memberFlag*/ 1);
    addUsage(QStringLiteral("PC01"), 40, 0, /*paid*/ 1);
    addUsage(QStringLiteral("PC02"), 99);
    addCharge(QStringLiteral("PC01"), QStringLiteral("Printing"), 12, 5, 60);
    addCharge(QStringLiteral("PC01"), QStringLiteral("Soda"), 1, 10, 10); // a member's: still billed
    addCharge(QStringLiteral("PC01"), QStringLiteral("Paper"), 1, 5, 5, /*paid*/ 1);
    addCharge(QStringLiteral("PC02"), QStringLiteral("Printing"), 1, 7, 7);

    bill.open(id);

    EXPECT_EQ(bill.stationNumber(), QStringLiteral("PC01"));
    EXPECT_EQ(bill.member(), QStringLiteral("Anonymous"));
    EXPECT_EQ(bill.stationUse(), StationUse::Idle);
    EXPECT_EQ(bill.usage().rowCount(), 2);
    EXPECT_EQ(bill.charges().rowCount(), 2);
    EXPECT_EQ(bill.usageTotal(), money(20)); // 12, then 19.5 goes to 20
    EXPECT_EQ(bill.othersTotal(), money(70));
    EXPECT_EQ(bill.total(), money(90));
    EXPECT_EQ(bill.advancePayment(), money(50));
    // Change is the typed cash plus the advance less the total: 0 + 50 - 90 = -40 without cash,
    // and 100 + 50 - 90 = 60 with 100. A negative figure is what the customer still owes.
    EXPECT_EQ(bill.change(QString()), money(-40));
    EXPECT_EQ(bill.change(QStringLiteral("100")), money(60));
    // The spoken amount is the whole total of 90, not the 40 that is left after the advance.
    EXPECT_EQ(said, QStringList{QStringLiteral("PC01! Total bill is.. ninety .")});
}

TEST_F(BillTest, NothingOwedShowsTheAdvanceAsChangeAndSaysNothing)
{
    // With no usage and no charges the total is 0, so the whole advance of 50 comes back as
    // change, and no announcement is made for a total of nothing.
    bill.open(addStation(QStringLiteral("PC01"), Running::No, 50));
    EXPECT_EQ(bill.total(), Money());
    EXPECT_EQ(bill.change(QString())->text(NumberMask::Fixed2NoLeadingZero), QStringLiteral("50.00"));
    EXPECT_TRUE(said.isEmpty());
}

TEST_F(BillTest, TheTotalIsAnnouncedInWords)
{
    const qint64 id = addStation(QStringLiteral("PC01"), Running::No);
    addUsage(QStringLiteral("PC01"), 125);
    bill.open(id);
    // The blank before the full stop belongs to the amount: the words for a number end in a blank,
    // and the stop follows directly.
    EXPECT_EQ(said, QStringList{QStringLiteral("PC01! Total bill is.. one hundred and twenty five .")});
}

TEST_F(BillTest, SavingMarksEveryRowPaidAndWritesOneCashRow)
{
    // The cash row records the advance and the typed cash together, and the change is that sum
    // less 80: with 10 in advance and "75.5" typed, 85.5 is received and 5.5 is the change. Text
    // that is no number counts as 0, like an empty field.
    struct Case {
        double advance;
        const char *cash;
        double cashReceived;
        double change;
    };
    const Case cases[] = {
        {0, "100", 100, 20},
        {50, "0", 50, -30}, // a balance of 30 still owed: the rows are paid all the same
        {50, "", 50, -30},  // an empty cash field counts as 0
        {0, "abc", 0, -80},
        {10, "75.5", 85.5, 5.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cash);
        // Clears the station and the cash row of the round before, so that PC01 can be added anew
        // and the count of one cash row holds. The earlier usage and charges may stay in their
        // tables, since they are paid and the next bill passes over them.
        run("DELETE FROM PC");
        run("DELETE FROM CASH");
        const qint64 id = addBillOf80(c.advance);
        bill.open(id);

        const SaveResult result = bill.save(QLatin1String(c.cash));

        EXPECT_EQ(result.outcome, SaveOutcome::Saved);
        EXPECT_EQ(result.change, money(c.change));
        EXPECT_EQ(unpaidRows(), 0);
        ASSERT_EQ(count("SELECT COUNT(*) FROM CASH"), 1);
        auto row = runQuery(cafe.db(), QStringLiteral("SELECT PCNO, START, ADMIN, TOTALAMT, CASHRECV, "
                                                      "CHANGE FROM CASH"));
        ASSERT_TRUE(row && row->next());
        EXPECT_EQ(row->value(0).toString(), QStringLiteral("PC01"));
        // The cash row carries the time of the save as the fixture's clock gives it, not the start
        // of any usage.
        EXPECT_EQ(fromDbDateTime(row->value(1)), clock.now());
        EXPECT_EQ(row->value(2).toString(), QStringLiteral("cashier"));
        EXPECT_DOUBLE_EQ(row->value(3).toDouble(), 80);
        EXPECT_DOUBLE_EQ(row->value(4).toDouble(), c.cashReceived);
        EXPECT_DOUBLE_EQ(row->value(5).toDouble(), c.change);
        // The rows held by the open bill turn paid as well, without the bill being opened again.
        EXPECT_EQ(bill.usage().rows().at(0).paid, true);
        EXPECT_EQ(bill.charges().rows().at(0).paid, true);
        // The advance payment the bill used is settled with it.
        EXPECT_DOUBLE_EQ(value("SELECT ADVPAY FROM PC WHERE PCID = ?", {id}).toDouble(), 0);
    }
}

TEST_F(BillTest, ABillIsSavedAtMostOncePerOpening)
{
    // The first save uses up the opening: a second is Refused and adds no cash row. Opening the
    // station again finds no unpaid rows, which is a different answer, NothingOwed.
    bill.open(addBillOf80());
    EXPECT_EQ(bill.save(QStringLiteral("100")).outcome, SaveOutcome::Saved);
    EXPECT_FALSE(bill.canBeSaved());
    EXPECT_EQ(bill.save(QStringLiteral("100")).outcome, SaveOutcome::Refused);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH"), 1);

    bill.open(value("SELECT PCID FROM PC").toLongLong());
    EXPECT_EQ(bill.usage().rowCount(), 0);
    EXPECT_EQ(bill.charges().rowCount(), 0);
    EXPECT_EQ(bill.save(QStringLiteral("100")).outcome, SaveOutcome::NothingOwed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH"), 1);
}

// Rows whose amounts round to a total of 0 are settled all the same: left unpaid, they would
// turn up on the next customer's bill.
TEST_F(BillTest, ABillThatRoundsToNothingSettlesItsRowsAndSaysSo)
{
    // In each case the total is 0 although there are rows to settle: 0.33 rounds down, and 0.5
    // lies halfway and goes to the even neighbour, 0.
    const struct {
        const char *name;
        double usage;
        double charge;
    } cases[] = {{"free items", 0, 0}, {"a third of a unit", 0.33, 0}, {"half to even", 0.5, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        run("DELETE FROM PC");
        const qint64 id = addStation(QStringLiteral("PC04"), Running::No);
        addUsage(QStringLiteral("PC04"), c.usage);
        addCharge(QStringLiteral("PC04"), QStringLiteral("Free sticker"), 1, 0, c.charge);
        bill.open(id);
        EXPECT_EQ(bill.total(), Money());
        // The rounding is the total less the exact sum, so a usage of 0.33 billed as 0 gives
        // -0.33.
        EXPECT_EQ(bill.rounding(), Money().minus(money(c.usage + c.charge)));
        const SaveResult saved = bill.save(QStringLiteral("100"));
        // Saved and not NothingOwed: what counts is that the bill has rows, not that its total is
        // above 0. The message tells the operator why no money was due.
        EXPECT_EQ(saved.outcome, SaveOutcome::Saved);
        EXPECT_TRUE(saved.message.contains(QStringLiteral("rounds to 0.00"))) << saved.message.toStdString();
        EXPECT_EQ(unpaidRows(), 0);

        // A second opening shows that the rows are gone for the next customer.
        bill.open(id);
        EXPECT_EQ(bill.usage().rowCount(), 0);
        EXPECT_EQ(bill.charges().rowCount(), 0);
    }
}

TEST_F(BillTest, ARunningStationsBillIsShownButCannotBePaid)
{
    // The usage of 40 and the charge of 40 add up to a total of 80 that can be read while the
    // station runs. Saving and deleting are both turned down, so the two rows stay unpaid and no
    // cash row appears.
    const qint64 id = addStation(QStringLiteral("PC01"), Running::Yes);
    addUsage(QStringLiteral("PC01"), 40);
    addCharge(QStringLiteral("PC01"), QStringLiteral("Printing"), 8, 5, 40);
    bill.open(id);

    EXPECT_EQ(bill.stationUse(), StationUse::Running);
    EXPECT_EQ(bill.total(), money(80));
    EXPECT_FALSE(bill.canBeSaved());
    EXPECT_FALSE(bill.chargesCanBeDeleted());
    EXPECT_EQ(bill.save(QStringLiteral("100")).outcome, SaveOutcome::Refused);
    EXPECT_FALSE(bill.deleteCharge(0));
    EXPECT_EQ(unpaidRows(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH"), 0);
}

TEST_F(BillTest, AFailedSaveChangesNothingAndMayBeTriedAgain)
{
    bill.open(addBillOf80());
    // The database now rejects the insert into CASH. Marking rows paid and writing the cash row
    // share one transaction, so this single refusal has to leave all three rows unpaid; otherwise
    // usage would count as paid with no cash recorded for it.
    refuseChange(cafe.db(), QStringLiteral("CASH"), QStringLiteral("INSERT"), QStringLiteral("disk full"));

    const SaveResult failed = bill.save(QStringLiteral("100"));
    EXPECT_EQ(failed.outcome, SaveOutcome::Failed);
    EXPECT_TRUE(failed.message.contains(QLatin1String("disk full"))) << failed.message.toStdString();
    EXPECT_EQ(unpaidRows(), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH"), 0);
    EXPECT_TRUE(bill.canBeSaved());

    // The second attempt uses the same opening, without another call of open: a failed save,
    // unlike a successful one, does not use it up.
    allowChange(cafe.db(), QStringLiteral("CASH"));
    EXPECT_EQ(bill.save(QStringLiteral("100")).outcome, SaveOutcome::Saved);
    EXPECT_EQ(unpaidRows(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH"), 1);
}

TEST_F(BillTest, AChargeAddedAfterOpeningIsSettledAndPostedToo)
{
    bill.open(addBillOf80());
    // This charge goes straight into the table behind the open bill's back. The save has to pick
    // it up, or it would be marked paid without being posted, or be left for the next customer.
    addCharge(QStringLiteral("PC01"), QStringLiteral("Burning a CD"), 1, 20, 20);

    ASSERT_EQ(bill.save(QStringLiteral("100")).outcome, SaveOutcome::Saved);

    EXPECT_EQ(unpaidRows(), 0);
    EXPECT_EQ(bill.charges().rowCount(), 2);
    // The fixture's clock as a reference: 13 December 2026, 13:05:09, written as month, day,
    // two-digit year, hour, minute and second.
    const QString reference = QStringLiteral("121326130509");
    EXPECT_EQ(posting.lines, (QStringList{QStringLiteral("Scanning@") + reference,
                                          QStringLiteral("Burning a CD@") + reference}));
    // The 80.00 is the sum of the charges alone, 60 + 20; the usage of 20 is not in it. The name
    // is the station number and the member run together without a blank.
    EXPECT_EQ(posting.headers, QStringList{QStringLiteral("PC01Anonymous 80.00@") + reference});
}

TEST_F(BillTest, TransactionReferenceIsDateThenTimeInTwelveDigits)
{
    EXPECT_EQ(transactionReference(QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9))),
              QStringLiteral("121326130509"));
    // Parts below ten keep their leading zero, which holds the reference at twelve digits.
    EXPECT_EQ(transactionReference(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("010227030405"));
}

TEST_F(BillTest, AQuoteInAStationNumberOrDescriptionIsPlainText)
{
    // A quote pasted into the text of a statement would end its literal early. The names here pass
    // through the price lookup, the new charge, the gathering of rows and the cash row, so each of
    // those steps must take them as plain values.
    const QString station = QStringLiteral("Kim's PC");
    const qint64 id = addStation(station, Running::No);
    addUsage(station, 30);
    addPriceListEntry(QStringLiteral("Kid's drink"), 25);
    bill.open(id);
    ASSERT_TRUE(bill.addCharge(QStringLiteral("Kid's drink")));
    ASSERT_EQ(bill.charges().rowCount(), 1);
    EXPECT_EQ(bill.charges().rows().at(0).unitPrice, money(25));
    // Two drinks at 25 make 50, and with the usage of 30 the total is 80.
    ASSERT_TRUE(bill.charges().setData(bill.charges().index(0, int(ChargeColumn::Qty)), QStringLiteral("2")));
    EXPECT_EQ(bill.total(), money(80));
    EXPECT_EQ(bill.save(QStringLiteral("80")).outcome, SaveOutcome::Saved);
    EXPECT_EQ(value("SELECT PCNO FROM CASH").toString(), station);
    EXPECT_EQ(unpaidRows(), 0);
}

TEST_F(BillTest, AddedChargeIsOneItemPricedFromThePriceList)
{
    addPriceListEntry(QStringLiteral("Dot Matrix Printing"), 5);
    const qint64 id = addBillOf80();
    // The member is set on the station's row before the bill is opened, and the added charge is
    // expected to carry that name further down.
    run("UPDATE PC SET MEMBER = 'bob' WHERE PCID = ?", {id});
    bill.open(id);
    // Created after the opening, so that only the signals of the added charge and the edited
    // quantity are counted.
    QSignalSpy totals(&bill, &Bill::totalsChanged);

    ASSERT_TRUE(bill.addCharge(QStringLiteral("Dot Matrix Printing")));
    EXPECT_EQ(bill.total(), money(85));
    ASSERT_EQ(bill.charges().rowCount(), 2);
    const OtherCharge added = bill.charges().rows().at(1);
    EXPECT_EQ(added.pcNo, QStringLiteral("PC01"));
    EXPECT_EQ(added.admin, QStringLiteral("cashier"));
    EXPECT_EQ(added.member, QStringLiteral("bob"));
    EXPECT_EQ(added.unitPrice, money(5));
    EXPECT_DOUBLE_EQ(added.qty, 1);
    EXPECT_EQ(added.amount, money(5));
    EXPECT_FALSE(added.paid);
    EXPECT_EQ(fromDateSerial(added.start), clock.now());

    // Three at 5 make 15, so the charges come to 60 + 15 = 75 and the total to 95. The edit
    // reaches the BILLOTHERS row at once, before any save.
    ASSERT_TRUE(bill.charges().setData(bill.charges().index(1, int(ChargeColumn::Qty)), QStringLiteral("3")));
    EXPECT_EQ(bill.charges().rows().at(1).amount, money(15));
    EXPECT_DOUBLE_EQ(value("SELECT AMOUNT FROM BILLOTHERS WHERE DESCRIPT = 'Dot Matrix Printing'").toDouble(), 15);
    EXPECT_EQ(bill.othersTotal(), money(75));
    EXPECT_EQ(bill.total(), money(95));
    EXPECT_GE(totals.count(), 1);
}

TEST_F(BillTest, DescriptionLookupTrimsBlanksButKeepsLetterCase)
{
    // The list entry has blanks on both sides and is still found by the trimmed text. A
    // description that matches no entry, here through its letter case or because it is not listed,
    // is added all the same at a price of 0.
    addPriceListEntry(QStringLiteral(" Dot Matrix Printing "), 5);
    bill.open(addStation(QStringLiteral("PC01"), Running::No));
    struct Case {
        const char *chosen;
        double price;
    };
    const Case cases[] = {{"Dot Matrix Printing", 5}, {"  Dot Matrix Printing", 5},
                          {"dot matrix printing", 0}, {"Others Description", 0}};
    for (const Case &c : cases) {
        ASSERT_TRUE(bill.addCharge(QLatin1String(c.chosen)));
        EXPECT_EQ(bill.charges().rows().constLast().unitPrice, money(c.price)) << c.chosen;
        // Trimming serves the lookup only: the charge keeps the description as it was chosen,
        // leading blanks included.
        EXPECT_EQ(bill.charges().rows().constLast().description, QLatin1String(c.chosen));
    }
}

TEST_F(BillTest, TypedCellsDeriveAndRefuse)
{
    // A row as it stands, the cell that is typed into, and the row expected afterwards. A typed
    // amount yields the unit price when there is a quantity (100 / 4 = 25), or the quantity when
    // there is only a price (100 / 20 = 5). Otherwise the amount is quantity times price rounded
    // half to even: 7.50 becomes 8 and 2.50 becomes 2.
    struct Case {
        const char *name;
        double qty, unitPrice, amount;
        ChargeColumn column;
        const char *typed;
        bool taken;
        // A negative entry is refused without a word, whereas a figure out of range, typed or
        // resulting from the product, is refused with one signal.
        int told; // how often the operator is told why
        double qtyAfter, unitPriceAfter, amountAfter;
    };
    const Case cases[] = {
        {"amount derives unit price", 4, 0, 0, ChargeColumn::Amount, "100", true, 0, 4, 25, 100},
        {"amount derives quantity", 0, 20, 0, ChargeColumn::Amount, "100", true, 0, 5, 20, 100},
        {"three at 2.50", 0, 2.5, 0, ChargeColumn::Qty, "3", true, 0, 3, 2.5, 8},
        {"one at 2.50", 0, 2.5, 0, ChargeColumn::Qty, "1", true, 0, 1, 2.5, 2},
        {"no number is 0", 3, 5, 15, ChargeColumn::Qty, "abc", true, 0, 0, 5, 0},
        {"negative quantity", 3, 5, 15, ChargeColumn::Qty, "-1", false, 0, 3, 5, 15},
        {"negative price", 3, 5, 15, ChargeColumn::UnitPrice, "-5", false, 0, 3, 5, 15},
        {"negative amount", 3, 5, 15, ChargeColumn::Amount, "-15", false, 0, 3, 5, 15},
        {"amount out of range", 3, 5, 15, ChargeColumn::Amount, "1e20", false, 1, 3, 5, 15},
        {"product out of range", 3, 5, 15, ChargeColumn::Qty, "1e15", false, 1, 3, 5, 15},
    };
    const qint64 id = addStation(QStringLiteral("PC01"), Running::No);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the charge of this case as the only one, so that row 0 of the model and the
        // single row of the query are the same charge.
        run("DELETE FROM BILLOTHERS");
        addCharge(QStringLiteral("PC01"), QStringLiteral("Item"), c.qty, c.unitPrice, c.amount);
        bill.open(id);
        QSignalSpy refused(&bill.charges(), &OtherChargesModel::refused);

        EXPECT_EQ(bill.charges().setData(bill.charges().index(0, int(c.column)), QLatin1String(c.typed)),
                  c.taken);

        // Reads the table and not the model: an accepted value must have been stored, and a
        // refused one must have left the stored row as it was.
        auto row = runQuery(cafe.db(), QStringLiteral("SELECT QTY, UNITPRICE, AMOUNT FROM BILLOTHERS"));
        ASSERT_TRUE(row && row->next());
        EXPECT_DOUBLE_EQ(row->value(0).toDouble(), c.qtyAfter);
        EXPECT_DOUBLE_EQ(row->value(1).toDouble(), c.unitPriceAfter);
        EXPECT_DOUBLE_EQ(row->value(2).toDouble(), c.amountAfter);
        EXPECT_EQ(bill.othersTotal(), money(c.amountAfter));
        EXPECT_EQ(refused.count(), c.told);
    }
}

TEST_F(BillTest, DeletingAChargeLowersTheTotals)
{
    const qint64 id = addStation(QStringLiteral("PC01"), Running::No);
    addCharge(QStringLiteral("PC01"), QStringLiteral("Thesis printing"), 300, 5, 1500);
    addCharge(QStringLiteral("PC01"), QStringLiteral("Binding"), 1, 500, 500);
    bill.open(id);
    ASSERT_EQ(bill.othersTotal(), money(2000));

    // Removes the charge of 1500 from both the open bill and the table, which leaves the one of
    // 500.
    ASSERT_TRUE(bill.deleteCharge(0));
    EXPECT_EQ(bill.othersTotal()->text(NumberMask::Fixed2), QStringLiteral("500.00"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM BILLOTHERS"), 1);
    EXPECT_FALSE(bill.deleteCharge(1)); // past the end: nothing
    EXPECT_EQ(count("SELECT COUNT(*) FROM BILLOTHERS"), 1);
}

TEST_F(BillTest, APaidChargeIsNeverDeleted)
{
    bill.open(addBillOf80());
    ASSERT_EQ(bill.save(QStringLiteral("80")).outcome, SaveOutcome::Saved);
    // The paid charge is still listed at row 0 after the save, so the refusal does not come from a
    // row that is missing.
    EXPECT_FALSE(bill.deleteCharge(0));
    EXPECT_EQ(count("SELECT COUNT(*) FROM BILLOTHERS WHERE PAID = 1"), 1);
}

TEST_F(BillTest, WorkingInTheUsageGridAcknowledgesAFinishedUsage)
{
    // Only a usage that has ended, by STOP or TIMES_UP, moves on to OPEN. The other states have to
    // stay as they are, so that a click in the grid cannot end a pause or a running usage.
    struct Case {
        const QString &status;
        const QString &after;
    };
    const Case cases[] = {
        {StationStatus::STOP, StationStatus::OPEN},
        {StationStatus::TIMES_UP, StationStatus::OPEN},
        {StationStatus::PAUSE, StationStatus::PAUSE},
        {StationStatus::STARTED, StationStatus::STARTED},
        {StationStatus::OPEN, StationStatus::OPEN},
    };
    tick.switchOn();
    for (const Case &c : cases) {
        // Each round adds another PC09, so the rows are told apart by their id and never by the
        // station number.
        const qint64 id = addStation(QStringLiteral("PC09"), Running::No, 0,
                                     QStringLiteral("Anonymous"), c.status);
        // The result says whether the status was changed, which is why it is compared with the
        // difference between the two columns of the case.
        EXPECT_EQ(acknowledgeFinishedUsage(context, id), c.after != c.status);
        EXPECT_EQ(value("SELECT STATUS FROM PC WHERE PCID = ?", {id}).toString(), c.after);
        // The tick was on before the call and has to be on after it, whether or not the status
        // changed.
        EXPECT_TRUE(tick.isOn());
    }
}
