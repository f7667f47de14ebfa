/*
 * Lays a saved bill out as a text document: a centred heading, a two-column table of who and when,
 * and a three-column table of charges and sums. layOutReceipt() builds it from top to bottom with
 * one cursor. Each table starts with a single row that is filled directly, and addRow() appends
 * the rest.
 */
#include "server/billing/receipt.h"

#include "common/dateformats.h"
#include "common/numbermask.h"

#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>

namespace kuv {

namespace {

const QString TITLE = QStringLiteral("Receipt");

QString amountText(Money amount)
{
    return amount.text(NumberMask::Fixed2);
}

// `cells` may hold fewer texts than the table has columns, but not more: each text is put into the
// column of its own index.
void addRow(QTextTable &table, const QStringList &cells)
{
    // The count before the append is the index of the new row: a table with 1 row gets its next
    // one at index 1.
    const int row = table.rows();
    table.appendRows(1);
    for (int column = 0; column < cells.size(); ++column)
        table.cellAt(row, column).firstCursorPosition().insertText(cells.at(column));
}

QTextTable *insertTable(QTextCursor &cursor, int columns)
{
    QTextTableFormat format;
    format.setBorder(0);
    format.setCellPadding(2);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextTable *table = cursor.insertTable(1, columns, format);
    return table;
}

} // namespace

// The C locale keeps the time's digits and AM/PM the same whatever the system's language.
QString receiptDateText(const QDateTime &savedAt)
{
    return usDate(savedAt.date()) + QLatin1Char(' ')
        + QLocale::c().toString(savedAt.time(), QStringLiteral("h:mm:ss AP"));
}

void layOutReceipt(const Receipt &receipt, QTextDocument &document)
{
    // Clearing first lets the same document be laid out again without keeping the earlier receipt.
    document.clear();
    document.setMetaInformation(QTextDocument::DocumentTitle,
                                TITLE + QLatin1Char(' ') + receipt.reference);
    QTextCursor cursor(&document);
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(14);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    // Without a café name, as in a quick bill's receipt, the title takes its place as the heading.
    cursor.insertText(receipt.cafeName.isEmpty() ? TITLE : receipt.cafeName, heading);
    cursor.insertBlock(centred);
    cursor.insertText(TITLE + QStringLiteral(" ") + receipt.reference, QTextCharFormat());
    // A plain block format ends the centring, which the new block would otherwise inherit.
    cursor.insertBlock(QTextBlockFormat());

    QTextTable *who = insertTable(cursor, 2);
    who->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Station"));
    who->cellAt(0, 1).firstCursorPosition().insertText(receipt.station);
    addRow(*who, {QStringLiteral("Member"), receipt.member});
    addRow(*who, {QStringLiteral("Date"), receiptDateText(receipt.savedAt)});
    addRow(*who, {QStringLiteral("Operator"), receipt.operatorName});
    // Inserting a table leaves the cursor in its first cell; without this move the next table
    // would be nested inside this one.
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock(QTextBlockFormat());

    QTextTable *lines = insertTable(cursor, 3);
    lines->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Item"), heading);
    lines->cellAt(0, 2).firstCursorPosition().insertText(
        QStringLiteral("Amount (%1)").arg(currencyLetters()), heading);
    for (const ReceiptLine &line : receipt.lines)
        addRow(*lines, {line.description, line.detail, amountText(line.amount)});
    addRow(*lines, {QStringLiteral("Total"), QString(), amountText(receipt.total)});
    addRow(*lines, {QStringLiteral("Advance Payment"), QString(), amountText(receipt.advancePayment)});
    addRow(*lines, {QStringLiteral("Cash Received"), QString(), amountText(receipt.cashReceived)});
    // A negative amount here is a balance still owed.
    addRow(*lines, {QStringLiteral("Change"), QString(), amountText(receipt.change)});
    cursor.movePosition(QTextCursor::End);
}

} // namespace kuv
