// A saved bill's receipt: what it lists, and where it goes on a machine without a printer.

#include "server/billing/receipt.h"
#include "server/console/receiptoutput.h"
#include "server/core/globalvariables.h"
#include "support/tempcafe.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace kuv;

namespace {

// The result is unwrapped without a check, so use it only with figures that fit in a Money.
Money amount(double value)
{
    return Money::fromDouble(value).value();
}

Receipt sample()
{
    Receipt receipt;
    receipt.cafeName = QStringLiteral("Corner <b>Café</b>");
    receipt.station = QStringLiteral("PC05");
    receipt.member = QStringLiteral("Anonymous");
    receipt.lines = {{QStringLiteral("Usage 12/13/2026"), QStringLiteral("112 min"), amount(37.5)},
                     {QStringLiteral("Colour Printing"), QStringLiteral("2 x 15.00"), amount(30)}};
    receipt.total = amount(67.5);
    receipt.advancePayment = amount(10);
    receipt.cashReceived = amount(60);
    receipt.change = amount(2.5);
    receipt.operatorName = QStringLiteral("cashier");
    receipt.savedAt = QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9));
    receipt.reference = QStringLiteral("121326130509");
    return receipt;
}

} // namespace

TEST(Receipt, ListsEverythingTheMemberPaidAsText)
{
    QTextDocument document;
    layOutReceipt(sample(), document);
    // Plain text leaves out markup, so the tag in the café's name is found below only if the
    // layout treated it as text and not as formatting.
    const QString text = document.toPlainText();
    for (const char *expected :
         {"Corner <b>Café</b>", "Receipt 121326130509", "PC05", "Anonymous", "12/13/2026 1:05:09 PM",
          "cashier", "Usage 12/13/2026", "112 min", "37.50", "Colour Printing", "2 x 15.00",
          "30.00", "Total", "67.50", "Advance Payment", "10.00", "Cash Received", "60.00",
          "Change", "2.50"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    }
}

// The café's CURRENCY, set as any global variable is, heads the receipt's amounts and stands
// in the money masks of grids and reports.
TEST(Receipt, TheCafesCurrencyHeadsTheAmounts)
{
    TempCafe cafe;
    QTextDocument before;
    layOutReceipt(sample(), before);
    EXPECT_TRUE(before.toPlainText().contains(QStringLiteral("Amount (Php)")));

    ASSERT_TRUE(GlobalVariables::write(cafe.db(), GlobalVariables::CURRENCY, QStringLiteral("EUR")));
    QTextDocument after;
    layOutReceipt(sample(), after);
    EXPECT_TRUE(after.toPlainText().contains(QStringLiteral("Amount (EUR)")));
    EXPECT_EQ(amount(12.5).text(NumberMask::MoneyPhp), QStringLiteral("EUR12.50"));

    ASSERT_TRUE(GlobalVariables::write(cafe.db(), GlobalVariables::CURRENCY, QString()));
    EXPECT_EQ(amount(12.5).text(NumberMask::MoneyPhp), QStringLiteral("Php12.50"));
}

TEST(Receipt, WithoutAPrinterItIsWrittenAsAPdfInTheReceiptsFolder)
{
    // With a default printer the test would print a real page, so it is skipped there.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    // Removed with its contents when the test ends, so the PDF does not stay behind.
    QTemporaryDir programFolder;
    ASSERT_TRUE(programFolder.isValid());
    QTextDocument document;
    layOutReceipt(sample(), document);

    const ReceiptDelivery delivery = deliverReceipt(document, sample().reference, programFolder.path());

    ASSERT_EQ(delivery.kind, ReceiptDelivery::Kind::SavedAsPdf) << delivery.where.toStdString();
    // The receipts folder does not exist in the new temporary folder, so delivery has to create
    // it.
    const QString expected = QDir(programFolder.path()).filePath(QStringLiteral("receipts/receipt-121326130509.pdf"));
    EXPECT_EQ(delivery.where, expected);
    QFile pdf(expected);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The opening bytes show that a PDF was really written, not just a file with that ending.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));
    EXPECT_EQ(billSavedText(delivery),
              QStringLiteral("Bill saved; no printer, so the receipt was written to ") + expected
                  + QLatin1Char('.'));
}
