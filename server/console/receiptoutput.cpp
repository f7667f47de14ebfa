#include "server/console/receiptoutput.h"

#include "server/billing/receipt.h"
#include "server/core/servercontext.h"
#include "server/core/db/serverregistry.h"
#include "server/core/statustext.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTextDocument>

namespace kuv {

namespace {

// A till roll is narrow; A5 keeps a receipt on one page either on paper or as a PDF.
const QPageLayout RECEIPT_PAGE(QPageSize(QPageSize::A5), QPageLayout::Portrait,
                               QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);

ReceiptDelivery failed(const QString &why)
{
    return {ReceiptDelivery::Kind::Failed, why};
}

// QTextDocument lays a copy of the receipt out on the device's pages.
void drawOn(const QTextDocument &receipt, QPagedPaintDevice &device)
{
    receipt.print(&device);
}

// The reference goes into the file name unchanged: with the program folder "C:/cafe" and the
// reference "17" the path is "C:/cafe/receipts/receipt-17.pdf".
ReceiptDelivery writePdf(const QTextDocument &receipt, const QString &reference,
                         const QString &programFolder)
{
    QDir folder(programFolder);
    if (!folder.mkpath(RECEIPTS_FOLDER))
        return failed(QStringLiteral("the folder %1 cannot be made").arg(folder.filePath(RECEIPTS_FOLDER)));
    const QString path = QDir(folder.filePath(RECEIPTS_FOLDER))
                             .filePath(QStringLiteral("receipt-%1.pdf").arg(reference));
    // QSaveFile writes to a temporary file and gives it the final name only in commit(), so a
    // write that breaks off leaves an earlier receipt of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    {
        // The inner block destroys the writer before commit(), so nothing still uses the file as
        // its device when it is closed and renamed.
        QPdfWriter writer(&file);
        writer.setPageLayout(RECEIPT_PAGE);
        writer.setTitle(receipt.metaInformation(QTextDocument::DocumentTitle));
        writer.setCreator(QStringLiteral("KUV"));
        drawOn(receipt, writer);
    }
    if (!file.commit())
        return failed(file.errorString());
    return {ReceiptDelivery::Kind::SavedAsPdf, path};
}

} // namespace

ReceiptDelivery deliverReceipt(const QTextDocument &receipt, const QString &reference,
                               const QString &programFolder)
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull())
        return writePdf(receipt, reference, programFolder);
    QPrinter paper(printer);
    paper.setPageLayout(RECEIPT_PAGE);
    paper.setDocName(receipt.metaInformation(QTextDocument::DocumentTitle));
    drawOn(receipt, paper);
    return {ReceiptDelivery::Kind::Printed, printer.printerName()};
}

QString billSavedText(const ReceiptDelivery &delivery)
{
    switch (delivery.kind) {
    case ReceiptDelivery::Kind::Printed:
        return QStringLiteral("Bill saved; the receipt was printed on %1.").arg(delivery.where);
    case ReceiptDelivery::Kind::SavedAsPdf:
        return QStringLiteral("Bill saved; no printer, so the receipt was written to %1.")
            .arg(delivery.where);
    // Leaves the switch for the sentence below, where `where` holds the reason of the failure.
    case ReceiptDelivery::Kind::Failed:
        break;
    }
    return QStringLiteral("Bill saved; the receipt could not be made: %1.").arg(delivery.where);
}

// Takes the receipt by value because the café's name is written into this copy. Without a registry
// the caller's name stays; without a status bar the outcome is only returned.
ReceiptDelivery issueReceipt(ServerContext &context, Receipt receipt)
{
    if (context.registry)
        receipt.cafeName = context.registry->fGetstring(ServerRegistry::ROOT, ServerRegistry::WINDOWS_KEY,
                                                        ServerRegistry::REGISTERED_ORGANIZATION);
    QTextDocument document;
    layOutReceipt(receipt, document);
    const ReceiptDelivery delivery = deliverReceipt(document, receipt.reference, context.programFolder);
    if (context.status)
        context.status->setText(billSavedText(delivery));
    return delivery;
}

} // namespace kuv
