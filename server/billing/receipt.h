#pragma once

#include "common/money.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QTextDocument;

namespace kuv {

// One line of a receipt: a usage or an other charge, and what it cost.
struct ReceiptLine {
    QString description;
    QString detail; // minutes used, or quantity times unit price
    Money amount;
};

// What a saved bill's receipt tells the member: the café, the station and member, each usage
// and charge, the total, the advance payment, the cash and change, who took the money, when,
// and the bill's reference (the TRANSACTIONREF of its rows).
struct Receipt {
    QString cafeName;
    QString station;
    QString member;
    QList<ReceiptLine> lines;
    Money total;
    Money advancePayment;
    Money cashReceived;
    Money change;
    QString operatorName;
    QDateTime savedAt;
    QString reference;
};

// When the bill was saved, as the receipt shows it: "12/13/2026 1:05:09 PM".
QString receiptDateText(const QDateTime &savedAt);

// The receipt laid out on a narrow page, as text only: every name reaches it as text, never
// as markup.
void layOutReceipt(const Receipt &receipt, QTextDocument &document);

} // namespace kuv
