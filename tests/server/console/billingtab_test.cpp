// The Billing tab in the console, off screen: entering the tab shows the selected station's
// bill, the cash field saves it once, a running station's bill cannot be paid, the grids
// carry the other-charge rules, and the other tabs get their preparations.

#include "server/console/billinginstaller.h"
#include "server/console/billingtab.h"
#include "server/console/frmmain.h"
#include "server/core/globalvariables.h"
#include "server/console/clientlogintab.h"
#include "server/shifts/shiftdesk.h"
#include "server/stations/stationgridmodel.h"

#include "server/billing/billfixture.h"
#include "server/billing/billopening.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace kuv;
namespace {

// A short silent sound in the WAV format.
QByteArray silentWav()
{
    // In 8-bit WAV the samples are unsigned and 0x80 is the middle, hence silence; zeros would sit
    // at the lowest level. 800 samples at 8000 per second last a tenth of a second.
    const QByteArray samples(800, char(0x80));
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // WAV numbers are little-endian, while QDataStream writes big-endian unless told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    // writeRawData() puts down just the four letters. The stream operator for a C string would
    // write its length in front and spoil the header.
    out.writeRawData("RIFF", 4);
    // The size of all that follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the head of the data chunk make 36, and the 800 samples bring it to 836.
    out << quint32(36 + samples.size());
    out.writeRawData("WAVEfmt ", 8);
    // A format chunk of 16 bytes: plain PCM, one channel, 8000 samples and 8000 bytes a second,
    // one byte per sample frame, 8 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(8000)
        << quint16(1) << quint16(8);
    out.writeRawData("data", 4);
    out << quint32(samples.size());
    out.writeRawData(samples.constData(), int(samples.size()));
    return wav;
}

// Puts the billing tab into a real console on top of BillFixture's database, clock and prompter.
// The tests find widgets by object name and check amounts both on the labels and in the tables.
struct BillingTabTest : testing::Test, BillFixture {
    BillingTabTest()
    {
        announcer.setSoundOn(true);
        tabs = console.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
        console.show();
    }

    // Uses EXPECT because a function that returns a value cannot use ASSERT. A missing widget is
    // therefore reported by name and the null pointer still goes back to the caller.
    template<typename Widget>
    Widget *find(const char *objectName)
    {
        auto *widget = console.findChild<Widget *>(QLatin1String(objectName));
        EXPECT_NE(widget, nullptr) << objectName;
        return widget;
    }

    QString text(const char *label) { return find<QLabel>(label)->text(); }

    // Selects the station in the station grid and enters the Billing tab.
    void openBillOf(qint64 stationId) { ::openBillOf(console, *installed.tab, stationId); }

    void leaveCashField()
    {
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(find<QLineEdit>("txtCashReceived"), &focusOut);
    }

    // Usage and other charges are marked paid in two separate tables, so both are counted: a save
    // that settled only one of them would leave a rest here.
    qint64 unpaidRows()
    {
        return count("SELECT COUNT(*) FROM ACCOUNTING WHERE PAID = 0")
            + count("SELECT COUNT(*) FROM BILLOTHERS WHERE PAID = 0");
    }

    // The console has to come before installed, since members are built in the order they are
    // declared and installBilling() needs the finished console.
    frmMain console{context};
    InstalledBilling installed = installBilling(console, context);
    QTabWidget *tabs = nullptr;
};

} // namespace

TEST_F(BillingTabTest, EnterTwiceInTheCashFieldSavesTheBillOnce)
{
    // The fixture turns the sound on, so the café's folder gets playable files under these names
    // that make no noise during the test.
    for (const char *sound : {"back.wav", "CASHREG.WAV", "type.wav"}) {
        QFile file(QDir(cafe.folder()).filePath(QLatin1String(sound)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(silentWav());
    }
    const qint64 id = addStation(QStringLiteral("PC01"), Running::No, 50);
    addUsage(QStringLiteral("PC01"), 12.50);
    addUsage(QStringLiteral("PC01"), 7.50);
    addCharge(QStringLiteral("PC01"), QStringLiteral("Scanning"), 2, 30, 60);

    // The usage of 12.50 and 7.50 makes 20 and the scanning adds 60, so the total is 80. The
    // advance of 50 already counts as received, which leaves -30 before any cash is typed.
    openBillOf(id);

    EXPECT_EQ(text("txtHostName"), QStringLiteral("PC01"));
    EXPECT_EQ(text("txtMember"), QStringLiteral("Anonymous"));
    EXPECT_EQ(text("lblUsageTotal"), QStringLiteral("20.00"));
    EXPECT_EQ(text("lblOthersTotal"), QStringLiteral("60.00"));
    EXPECT_EQ(text("lblTotal"), QStringLiteral("80.00"));
    EXPECT_EQ(text("lblAdvancePayment"), QStringLiteral("50.00"));
    EXPECT_EQ(text("lblCashReceived"), QStringLiteral("-30.00"));
    EXPECT_EQ(find<QAbstractItemView>("grdUsage")->model()->rowCount(), 2);
    EXPECT_EQ(find<QAbstractItemView>("grdOTHERS")->model()->rowCount(), 1);
    EXPECT_EQ(said, QStringList{QStringLiteral("PC01! Total bill is.. eighty .")});
    auto *cash = find<QLineEdit>("txtCashReceived");
    ASSERT_TRUE(cash->isEnabled());
    EXPECT_TRUE(cash->text().isEmpty());
    EXPECT_TRUE(find<QPushButton>("cmdSaveBill")->isEnabled());

    cash->setFocus();
    QTest::keyClicks(cash, QStringLiteral("100"));
    QTest::keyClick(cash, Qt::Key_Return);
    // The second Return arrives when the bill is already saved; it must not add another row to
    // CASH.
    QTest::keyClick(cash, Qt::Key_Return);

    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH"), 1);
    EXPECT_EQ(unpaidRows(), 0);
    EXPECT_DOUBLE_EQ(value("SELECT TOTALAMT FROM CASH").toDouble(), 80);
    // The cash stored is the typed 100 plus the advance of 50, and the change is 150 - 80 = 70.
    EXPECT_DOUBLE_EQ(value("SELECT CASHRECV FROM CASH").toDouble(), 150);
    EXPECT_DOUBLE_EQ(value("SELECT CHANGE FROM CASH").toDouble(), 70);
    EXPECT_EQ(value("SELECT ADMIN FROM CASH").toString(), QStringLiteral("cashier"));
    EXPECT_EQ(text("lblCashReceived"), QStringLiteral("70.00"));
    // Once saved, the bill is locked: neither the button nor the usage grid can be used on it
    // again.
    EXPECT_FALSE(find<QPushButton>("cmdSaveBill")->isEnabled());
    EXPECT_FALSE(find<QAbstractItemView>("grdUsage")->isEnabled());
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// A café that keeps shifts is told when a bill is saved with none open: its cash waits for
// the next shift. With a shift open, or in a café that never kept one, nothing is said.
TEST_F(BillingTabTest, ABillSavedBetweenShiftsIsSaidToWaitForTheNext)
{
    // What counts is the state of SHIFTS at the moment of saving: no rows at all, a row without
    // CLOSED, or only a closed one. Just the last of these calls for the message.
    const struct {
        const char *name;
        const char *shifts; // SHIFTS rows before the save
        bool told;
    } cases[] = {
        {"no shifts kept", "", false},
        {"a shift open", "INSERT INTO SHIFTS (ADMIN, OPENED) VALUES ('cashier', '2026-12-13 12:00:00')", false},
        {"the last shift closed",
         "INSERT INTO SHIFTS (ADMIN, OPENED, CLOSED, COUNTED) VALUES ('cashier', '2026-12-13 08:00:00', "
         "'2026-12-13 12:00:00', 0)",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the shift of the case before, as all the cases share one database.
        run("DELETE FROM SHIFTS");
        if (*c.shifts)
            run(c.shifts);
        // Each case has its own station, so its bill and its CASH row cannot be mixed up with
        // those of an earlier case.
        const QString pcNo = QStringLiteral("PC-") + QLatin1String(c.name);
        const qint64 id = addStation(pcNo, Running::No);
        addUsage(pcNo, 20);
        openBillOf(id);
        auto *cash = find<QLineEdit>("txtCashReceived");
        cash->setFocus();
        QTest::keyClicks(cash, QStringLiteral("20"));
        // The prompter keeps the messages of all the cases, so only those that come after this
        // count belong to this save.
        const qsizetype before = prompter.messages().size();
        QTest::keyClick(cash, Qt::Key_Return);
        ASSERT_EQ(count("SELECT COUNT(*) FROM CASH WHERE PCNO = ?", {pcNo}), 1);
        EXPECT_EQ(prompter.texts().mid(before),
                  c.told ? QStringList{ShiftDesk::OUTSIDE_SHIFT_MESSAGE} : QStringList());
    }
}

// Bill/Print: the log and the status bar say the bill was saved, and the receipt goes to the
// default printer or, on a machine without one, to a PDF in the program's receipts folder.
TEST_F(BillingTabTest, SavingLogsTheBillAndIssuesItsReceipt)
{
    // With a default printer the receipt would go there and no PDF would be written, so the checks
    // below would have nothing to find.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    const qint64 id = addStation(QStringLiteral("PC01"), Running::No);
    addUsage(QStringLiteral("PC01"), 37);
    console.setUserName(QStringLiteral("cashier"));
    openBillOf(id);
    auto *cash = find<QLineEdit>("txtCashReceived");
    cash->setFocus();
    QTest::keyClicks(cash, QStringLiteral("50"));

    // Saves with the button, where the other tests mostly press Enter; both have to lead to a
    // stored bill.
    QTest::mouseClick(find<QPushButton>("cmdSaveBill"), Qt::LeftButton);

    const QString reference = QStringLiteral("121326130509"); // the fixture's clock
    ASSERT_FALSE(log.entries().isEmpty());
    EXPECT_EQ(log.entries().first().message,
              QStringLiteral("Bill saved -> PC01 Total 37.00 Ref ") + reference);
    // The bill's reference is also part of the file name, so the log entry and the receipt can be
    // matched.
    const QString pdf = QDir(cafe.folder()).filePath(QStringLiteral("receipts/receipt-") + reference
                                                     + QStringLiteral(".pdf"));
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(status.text(),
              QStringLiteral("Bill saved; no printer, so the receipt was written to ") + pdf
                  + QLatin1Char('.'));
}

TEST_F(BillingTabTest, TheChangeFollowsEveryKey)
{
    const qint64 id = addStation(QStringLiteral("PC01"), Running::No);
    addUsage(QStringLiteral("PC01"), 37);
    openBillOf(id);
    auto *cash = find<QLineEdit>("txtCashReceived");
    cash->setFocus();

    // The keys build on each other: 5 gives 5 - 37 = -32, 50 gives 13, and Backspace returns to 5
    // and so to -32.
    const struct {
        Qt::Key key;
        const char *change;
    } keys[] = {{Qt::Key_5, "-32.00"}, {Qt::Key_0, "13.00"}, {Qt::Key_Backspace, "-32.00"}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.change);
        QTest::keyClick(cash, k.key);
        EXPECT_EQ(text("lblCashReceived"), QString::fromLatin1(k.change));
    }
    // Typing only reckons the change; nothing is stored until the bill is saved.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH"), 0);
}

TEST_F(BillingTabTest, ACashAmountBeyondTheRangeIsRefused)
{
    const qint64 id = addStation(QStringLiteral("PC01"), Running::No);
    addUsage(QStringLiteral("PC01"), 80);
    openBillOf(id);
    auto *cash = find<QLineEdit>("txtCashReceived");
    cash->setFocus();

    // These are 16 digits. The first 14 fit, and each one after that would take the amount out of
    // range, so it is dropped and the text before it stays.
    QTest::keyClicks(cash, QStringLiteral("1000000000000000"));

    EXPECT_EQ(cash->text(), QStringLiteral("10000000000000")); // the 15th digit was refused
    ASSERT_FALSE(prompter.messages().isEmpty());
    EXPECT_EQ(prompter.messages().constLast().text, Money::OUT_OF_RANGE_MESSAGE);
    // What is left in the field is a valid amount, so Enter saves the bill with exactly that sum.
    QTest::keyClick(cash, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(value("SELECT CASHRECV FROM CASH").toDouble(), 10000000000000.0);
}

TEST_F(BillingTabTest, ARunningStationsBillCannotBeSaved)
{
    const qint64 id = addStation(QStringLiteral("PC01"), Running::Yes, 20);
    addUsage(QStringLiteral("PC01"), 30);
    addCharge(QStringLiteral("PC01"), QStringLiteral("Printing"), 2, 5, 10);

    openBillOf(id);

    // The bill of a running station is still shown and added up, 30 for usage and 10 for printing;
    // only paying it is barred.
    EXPECT_EQ(text("lblTotal"), QStringLiteral("40.00"));
    auto *cash = find<QLineEdit>("txtCashReceived");
    auto *save = find<QPushButton>("cmdSaveBill");
    EXPECT_FALSE(cash->isEnabled());
    EXPECT_FALSE(find<QAbstractItemView>("grdUsage")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("cmdDelOthers")->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    // Charges can still be added while the station runs, although none can be deleted.
    EXPECT_TRUE(find<QPushButton>("cmdAddOthers")->isEnabled());

    QTest::keyClick(cash, Qt::Key_Return);
    QTest::mouseClick(save, Qt::LeftButton);
    // Calls the bill directly, past the disabled widgets, to show that the rule is kept by the
    // bill as well and not only by the screen.
    EXPECT_EQ(installed.tab->bill().save(QStringLiteral("100")).outcome, SaveOutcome::Refused);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH"), 0);
    // One usage and one charge, both still unpaid.
    EXPECT_EQ(unpaidRows(), 2);
}

TEST_F(BillingTabTest, PriceListChargeAndItsQuantityTypedIntoTheGrids)
{
    const qint64 id = addStation(QStringLiteral("PC01"), Running::No);
    addUsage(QStringLiteral("PC01"), 20);
    auto *priceList = find<QAbstractItemView>("grdOthersDesc");
    EXPECT_FALSE(priceList->isEnabled()); // nobody has logged in yet
    // The price list opens up with the chief's rights; it was locked just before, when no rights
    // had been applied.
    console.applyRights(ConsoleRights(AdminRank::Chief), InventoryUse::None);
    EXPECT_TRUE(priceList->isEnabled());
    EXPECT_EQ(find<QLabel>("Label31")->text(), QStringLiteral("Billing Others "));

    QAbstractItemModel *prices = priceList->model();
    ASSERT_EQ(prices->rowCount(), 1); // the empty row for a new entry
    // The description turns the empty row into an entry, and the price on the next line goes into
    // that same row 0.
    ASSERT_TRUE(prices->setData(prices->index(0, 0), QStringLiteral("Dot Matrix Printing")));
    ASSERT_TRUE(prices->setData(prices->index(0, 1), QStringLiteral("5")));
    EXPECT_DOUBLE_EQ(value("SELECT UNITPRICE FROM OTHERSDESC WHERE DESCRIPT = 'Dot Matrix Printing'")
                         .toDouble(), 5);

    // The bill is opened after the price is stored, and the chooser then has to offer the new
    // description.
    openBillOf(id);
    auto *chooser = find<QComboBox>("cboOthersDesc");
    // With nothing chosen the box shows this hint as its current text, yet the first real entry is
    // found at index 0, so the hint takes up no place in the list.
    EXPECT_EQ(chooser->currentText(), QStringLiteral("Others Description"));
    ASSERT_EQ(chooser->findText(QStringLiteral("Dot Matrix Printing")), 0);
    chooser->setCurrentIndex(0);
    QTest::mouseClick(find<QPushButton>("cmdAddOthers"), Qt::LeftButton);

    auto *others = find<QAbstractItemView>("grdOTHERS");
    ASSERT_EQ(others->model()->rowCount(), 1);
    EXPECT_EQ(text("lblOthersTotal"), QStringLiteral("5.00")); // one of it, at its price
    const QModelIndex qty = others->model()->index(0, int(ChargeColumn::Qty));
    others->setCurrentIndex(qty);
    others->edit(qty);
    auto *editor = others->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("-1"));
    EXPECT_EQ(editor->text(), QStringLiteral("1")); // the refused -1 gives way to the old quantity
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("3"));
    // The spy is set up before Return is pressed, so that the change cannot slip by before anyone
    // listens for it.
    QSignalSpy written(others->model(), &QAbstractItemModel::dataChanged);
    QTest::keyClick(editor, Qt::Key_Return); // the grid commits the cell on its next turn
    ASSERT_TRUE(written.wait(2000));

    // Changing the quantity has to carry through to every sum: 3 at 5 make 15, with 20 of usage
    // the total is 35, and without an advance or cash the change stands at -35.
    EXPECT_EQ(others->model()->index(0, int(ChargeColumn::Amount)).data().toString(),
              QStringLiteral("15.00"));
    EXPECT_EQ(text("lblOthersTotal"), QStringLiteral("15.00"));
    EXPECT_EQ(text("lblTotal"), QStringLiteral("35.00"));
    EXPECT_EQ(text("lblCashReceived"), QStringLiteral("-35.00"));

    // The delete button works on the grid's current row, so the row is chosen first.
    others->setCurrentIndex(others->model()->index(0, 0));
    QTest::mouseClick(find<QPushButton>("cmdDelOthers"), Qt::LeftButton);
    EXPECT_EQ(others->model()->rowCount(), 0);
    EXPECT_EQ(text("lblTotal"), QStringLiteral("20.00"));
}

TEST_F(BillingTabTest, ClickingTheUsageGridAcknowledgesTheFinishedUsage)
{
    // The station starts with its time used up, which is the state that the click is meant to
    // clear.
    const qint64 id = addStation(QStringLiteral("PC01"), Running::No, 0, QStringLiteral("Anonymous"),
                                 StationStatus::TIMES_UP);
    addUsage(QStringLiteral("PC01"), 20);
    openBillOf(id);
    QSignalSpy changed(installed.tab, &BillingTab::stationsChanged);
    auto *usage = find<QAbstractItemView>("grdUsage");
    // visualRect() gives viewport coordinates, which is why the click below goes to the viewport
    // and not to the grid itself.
    const QRect cell = usage->visualRect(usage->model()->index(0, 0));

    QTest::mouseClick(usage->viewport(), Qt::LeftButton, {}, cell.center());

    EXPECT_EQ(value("SELECT STATUS FROM PC WHERE PCID = ?", {id}).toString(), StationStatus::OPEN);
    EXPECT_EQ(changed.count(), 1);
    // The station grid has to follow as well: the new status in the PC table alone would leave the
    // login tab showing the old one.
    EXPECT_EQ(console.clientLoginTab()->stations().currentStation()->status, StationStatus::OPEN);
}

// Renders the tab with a real bill; with KUV_BILLING_SCREENSHOT set, the picture is saved
// there (docs/billing.png is made this way).
TEST_F(BillingTabTest, ScreenshotOfABill)
{
    // Four entries fill the price list, though only three of them appear on the bill further down.
    for (const auto &[description, price] : {std::pair{"Dot Matrix Printing", 5.0},
                                             std::pair{"Colour Printing", 15.0},
                                             std::pair{"Scanning", 10.0},
                                             std::pair{"Bottled Water", 20.0}})
        addPriceListEntry(QLatin1String(description), price);
    GlobalVariables::write(cafe.db(), GlobalVariables::RATEPERHR, QStringLiteral("20.00"));
    const qint64 id = addStation(QStringLiteral("PC05"), Running::No, 50);
    addStation(QStringLiteral("PC06"), Running::Yes);
    // Only the figures that differ between the usage rows; the rest is fixed in the statement
    // below.
    struct Usage {
        int hoursAgo;
        int minutes;
        int pause;
        double amount;
    };
    // The values are bound by position, so minutes, amount and pause follow the order of the
    // question marks and not that of the struct. Start times count back from the fixture's clock,
    // not from the machine's.
    for (const Usage &u : {Usage{7, 112, 0, 37.50}, Usage{5, 180, 4, 60}, Usage{2, 37, 0, 12.50}})
        run("INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, RATEPERMINS, AMOUNT, PAID, ADMIN, "
            "MEMBER, MEMBERFLAG, PAUSEMIN) VALUES ('PC05', ?, ?, 0.3333, ?, 0, 'admin', "
            "'Anonymous', 0, ?)",
            {toDbDateTime(clock.now().addSecs(-3600 * u.hoursAgo)), u.minutes, u.amount, u.pause});
    addCharge(QStringLiteral("PC05"), QStringLiteral("Dot Matrix Printing"), 6, 5, 30);
    addCharge(QStringLiteral("PC05"), QStringLiteral("Colour Printing"), 2, 15, 30);
    addCharge(QStringLiteral("PC05"), QStringLiteral("Bottled Water"), 1, 20, 20);
    console.setUserName(QStringLiteral("cashier"));
    registry.fSaveString(ctlReg::HKEY_LOCAL_MACHINE,
                         QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion"),
                         QStringLiteral("RegisteredOrganization"), QStringLiteral("Corner Café"));
    // A fixed size gives the picture the same dimensions on each run.
    console.resize(1366, 768);
    openBillOf(id);
    auto *cash = find<QLineEdit>("txtCashReceived");
    cash->setFocus();
    QTest::keyClicks(cash, QStringLiteral("200"));
    // Usage of 37.50, 60 and 12.50 makes 110 and the charges make 80, so the total is 190. The
    // advance of 50 and the typed 200 give 250, which leaves 60 in change.
    EXPECT_EQ(text("lblTotal"), QStringLiteral("190.00"));
    EXPECT_EQ(text("lblCashReceived"), QStringLiteral("60.00"));
    EXPECT_EQ(find<QLineEdit>("txtRatePerHour")->text(), QStringLiteral("20.00"));
    QTest::mouseClick(find<QPushButton>("cmdSaveBill"), Qt::LeftButton);

    QCoreApplication::sendPostedEvents(); // lay the new texts out before taking the picture
    QImage picture = console.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const QString target = qEnvironmentVariable("KUV_BILLING_SCREENSHOT");
    // In an ordinary run the test ends here, after the amounts have been checked and the window
    // drawn; no file is saved.
    if (target.isEmpty())
        return;
    // The receipt's PDF page beside the tab, drawn by poppler's pdftoppm where it is installed.
    const QString pdf = QDir(cafe.folder()).filePath(QStringLiteral("receipts/receipt-121326130509.pdf"));
    const QString page = QDir(cafe.folder()).filePath(QStringLiteral("receipt-page"));
    QImage receipt;
    // execute() gives a value other than 0 when the tool is missing or fails. The receipt then
    // stays null, and the tab's picture is saved alone.
    if (QFile::exists(pdf)
        && QProcess::execute(QStringLiteral("pdftoppm"),
                             {QStringLiteral("-png"), QStringLiteral("-singlefile"),
                              QStringLiteral("-scale-to-y"), QString::number(picture.height()),
                              QStringLiteral("-scale-to-x"), QStringLiteral("-1"), pdf, page})
               == 0)
        receipt.load(page + QStringLiteral(".png"));
    if (!receipt.isNull()) {
        // The page was scaled to the height of the tab's picture, so the two fit side by side and
        // only the widths add up.
        QImage both(picture.width() + receipt.width(), picture.height(), QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawImage(0, 0, picture);
        painter.drawImage(picture.width(), 0, receipt);
        // Ends the painting before the image is handed on, as the painter still holds it until
        // then.
        painter.end();
        picture = both;
    }
    EXPECT_TRUE(picture.save(target, "PNG"));
}

// A plain TEST, because BillingTabTest builds its console together with its members, which leaves
// no moment to set inventoryInUse beforehand.
TEST(BillingTabInventory, WithAnInventoryThePriceListIsHiddenAndDescriptionsAreNotTyped)
{
    BillFixture fixture;
    // Has to be set before the console and the billing tab are built from this context.
    fixture.context.inventoryInUse = true;
    frmMain console(fixture.context);
    const InstalledBilling installed = installBilling(console, fixture.context);
    const qint64 id = fixture.addStation(QStringLiteral("PC01"), Running::No);
    fixture.addCharge(QStringLiteral("PC01"), QStringLiteral("17> COLA # 25# [ 3]"), 1, 25, 25);
    // Selects the station on the tab itself and opens the bill, without going through the station
    // grid.
    installed.tab->setSelectedStation(id);
    installed.tab->open();

    auto *priceList = console.findChild<QAbstractItemView *>(QStringLiteral("grdOthersDesc"));
    ASSERT_NE(priceList, nullptr);
    // Even the chief's rights must not bring the price list back while an inventory is in use.
    console.applyRights(ConsoleRights(AdminRank::Chief), InventoryUse::InUse);
    EXPECT_FALSE(priceList->isEnabled());
    EXPECT_TRUE(priceList->isHidden());
    EXPECT_EQ(console.findChild<QLabel *>(QStringLiteral("Label31"))->text(),
              QStringLiteral("Inventory Module is Loaded"));
    QAbstractItemModel *charges =
        console.findChild<QAbstractItemView *>(QStringLiteral("grdOTHERS"))->model();
    // The description of a charge is locked here and only its quantity can still be typed.
    EXPECT_FALSE(charges->flags(charges->index(0, int(ChargeColumn::Description))) & Qt::ItemIsEditable);
    EXPECT_TRUE(charges->flags(charges->index(0, int(ChargeColumn::Qty))) & Qt::ItemIsEditable);
}
