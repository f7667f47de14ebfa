#pragma once

#include <QString>

class QTextDocument;

namespace kuv {

struct Receipt;
struct ServerContext;

// Where a receipt went.
struct ReceiptDelivery {
    enum class Kind { Printed, SavedAsPdf, Failed };
    Kind kind = Kind::Failed;
    QString where; // the printer's name, the PDF's path, or why it failed
};

// The folder, in the program folder, that holds the receipts of a café without a printer.
inline const QString RECEIPTS_FOLDER = QStringLiteral("receipts");

// Prints the receipt on the default printer; where the machine has none, writes it as
// "receipt-<reference>.pdf" in the receipts folder of `programFolder` (made when missing).
ReceiptDelivery deliverReceipt(const QTextDocument &receipt, const QString &reference,
                               const QString &programFolder);

// The status bar's sentence for a saved bill and its receipt.
QString billSavedText(const ReceiptDelivery &delivery);

// After a save: the receipt, with the café's name (the organisation the machine is
// registered to), goes to the printer or the receipts folder, and the status bar says so.
ReceiptDelivery issueReceipt(ServerContext &context, Receipt receipt);

} // namespace kuv
