#pragma once

#include "server/tickets/ticketbatch.h"

#include <QList>
#include <QString>

namespace kuv {

// The sheet a batch of tickets is printed on: A4 pages of ten cards to cut out, each with the
// café's name, the ticket's number and PIN, its minutes, its expiry and a QR code of its number.
// Written whole or not at all; false with *error set when it cannot be written.
bool writeTicketSheet(const QString &pdfPath, const QList<IssuedTicket> &tickets,
                      const QString &cafeName, QString *error = nullptr);

} // namespace kuv
