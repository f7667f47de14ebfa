/*
 * Draws a batch of tickets as cards on a PDF for printing. writeTicketSheet() divides the area
 * inside the margins into a grid and hands each cell to drawCard(), which puts the QR code on the
 * right and the text in what is left. Lengths are given in millimetres and turned into whole dots
 * at one resolution, which the PDF writer must share for the sizes to come out true.
 */
#include "server/tickets/ticketsheet.h"

#include "server/tickets/ticketqr.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace kuv {

namespace {

constexpr int DOTS_PER_INCH = 300;
constexpr double MM_PER_INCH = 25.4;
constexpr int COLUMNS = 2;
constexpr int ROWS = 5;
constexpr double MARGIN_MM = 10;
constexpr double PADDING_MM = 4;
constexpr double QR_MM = 30;

// Rounds down to whole dots: 30 mm gives 354, 4 mm gives 47.
int dots(double mm)
{
    return int(mm * DOTS_PER_INCH / MM_PER_INCH);
}

// Always returns false, so a caller can set the error and leave in one statement; a null error is
// allowed.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString expiryText(const IssuedTicket &ticket)
{
    return ticket.expires.isValid()
               ? QStringLiteral("Valid until ") + ticket.expires.toString(Qt::ISODate)
               : QStringLiteral("No expiry date");
}

// Each dark module as a filled square of whole dots: sharp edges at any print resolution,
// where an embedded picture might be compressed with losses.
void drawQrCode(QPainter &painter, const QPoint &topLeft, int module, const QImage &qr)
{
    for (int y = 0; y < qr.height(); ++y) {
        for (int x = 0; x < qr.width(); ++x) {
            if (qr.pixelColor(x, y) == Qt::black)
                painter.fillRect(topLeft.x() + x * module, topLeft.y() + y * module, module, module,
                                 Qt::black);
        }
    }
}

void drawCard(QPainter &painter, const QRect &card, const IssuedTicket &ticket, const QString &cafeName)
{
    painter.setPen(QPen(Qt::gray, dots(0.3), Qt::DashLine));
    painter.drawRect(card);
    const QRect inner = card.adjusted(dots(PADDING_MM), dots(PADDING_MM), -dots(PADDING_MM),
                                      -dots(PADDING_MM));
    const QImage qr = qrCodeImage(ticket.number);
    // Rounding down keeps the modules equal and the code within QR_MM: an image 29 pixels wide,
    // quiet zone included, gets 354 / 29 = 12 dots a module and is 348 dots wide.
    const int module = dots(QR_MM) / qr.width();
    const int qrSide = module * qr.width();
    const QRect qrArea(inner.right() - qrSide, inner.top() + (inner.height() - qrSide) / 2, qrSide, qrSide);
    drawQrCode(painter, qrArea.topLeft(), module, qr);

    QRect text = inner;
    // The text stops short of the code, so a long café name wraps instead of running into it.
    text.setRight(qrArea.left() - dots(PADDING_MM));
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("Sans"));
    font.setPointSizeF(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, cafeName);
    font.setBold(false);
    font.setPointSizeF(10);
    painter.setFont(font);
    const QStringList lines{QStringLiteral("Ticket: ") + ticket.number,
                            QStringLiteral("PIN: ") + ticket.pin,
                            QStringLiteral("%1 minutes").arg(ticket.minutes), expiryText(ticket)};
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom, lines.join(QLatin1Char('\n')));
}

} // namespace

bool writeTicketSheet(const QString &pdfPath, const QList<IssuedTicket> &tickets,
                      const QString &cafeName, QString *error)
{
    // The data reaches pdfPath only at commit(); any earlier return drops it and leaves an
    // existing file there as it was.
    QSaveFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    {
        // The inner block ends the writer's life before commit(), so nothing can still write to
        // the file when it is put in place.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(DOTS_PER_INCH);
        writer.setTitle(QStringLiteral("Prepaid tickets"));
        writer.setCreator(QStringLiteral("KUV"));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(error, QStringLiteral("the PDF could not be drawn"));
        const QRect page(dots(MARGIN_MM), dots(MARGIN_MM), writer.width() - 2 * dots(MARGIN_MM),
                         writer.height() - 2 * dots(MARGIN_MM));
        const int cardWidth = page.width() / COLUMNS;
        const int cardHeight = page.height() / ROWS;
        for (qsizetype i = 0; i < tickets.size(); ++i) {
            // Ticket index 13 gets place 3, the second column of the second row on the second
            // page; index 10 gets place 0 and starts that page.
            const int place = int(i % (COLUMNS * ROWS));
            if (i > 0 && place == 0)
                writer.newPage();
            const QRect card(page.left() + (place % COLUMNS) * cardWidth,
                             page.top() + (place / COLUMNS) * cardHeight, cardWidth, cardHeight);
            drawCard(painter, card, tickets.at(i), cafeName);
        }
        painter.end();
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

} // namespace kuv
