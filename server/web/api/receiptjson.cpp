/*
 * Builds the JSON form of a receipt, turning amounts and the date into display texts on the server
 * so that a page needs no formatting rules of its own.
 */
#include "server/web/api/receiptjson.h"

#include "common/numbermask.h"
#include "server/billing/receipt.h"

#include <QJsonArray>

namespace kuv {

namespace {

// A text keeps the two decimals: twenty is sent as "20.00", where a JSON number would arrive as
// 20.
QString amountText(Money amount)
{
    return amount.text(NumberMask::Fixed2);
}

} // namespace

QJsonObject receiptJson(const Receipt &receipt)
{
    // An array keeps the receipt's order of lines. A receipt without lines gives an empty array,
    // and the key is still there.
    QJsonArray lines;
    for (const ReceiptLine &line : receipt.lines)
        lines.append(QJsonObject{{QStringLiteral("description"), line.description},
                                 {QStringLiteral("detail"), line.detail},
                                 {QStringLiteral("amount"), amountText(line.amount)}});
    return QJsonObject{
        {QStringLiteral("cafe_name"), receipt.cafeName},
        {QStringLiteral("station"), receipt.station.trimmed()},
        {QStringLiteral("member"), receipt.member.trimmed()},
        {QStringLiteral("date"), receiptDateText(receipt.savedAt)},
        {QStringLiteral("operator"), receipt.operatorName},
        {QStringLiteral("reference"), receipt.reference},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("total"), amountText(receipt.total)},
        {QStringLiteral("advance_payment"), amountText(receipt.advancePayment)},
        {QStringLiteral("cash_received"), amountText(receipt.cashReceived)},
        {QStringLiteral("change"), amountText(receipt.change)},
        {QStringLiteral("currency"), currencyLetters()},
    };
}

} // namespace kuv
