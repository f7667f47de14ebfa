#pragma once

#include "server/tickets/ticketbatch.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

namespace kuv {

// A batch of tickets made without holding the event loop: the numbers and PINs are drawn at
// once, the PIN hashes (a third of a second each) are made side by side on the hash workers,
// and the batch is stored and handed out once the last hash is in. Stations' requests and
// the console go on meanwhile; `progressed` counts the hashes made.
class TicketBatchJob : public QObject
{
    Q_OBJECT
public:
    TicketBatchJob(const QSqlDatabase &cafe, const QSqlDatabase &account, TicketBatchTerms terms,
                   TicketHandOut handOut, QObject *parent = nullptr);

    // Begins the batch; `finished` follows on a later turn of the event loop.
    void start();

    const TicketBatchTerms &terms() const { return m_terms; }
    bool succeeded() const { return m_succeeded; }
    const QList<IssuedTicket> &tickets() const { return m_tickets; }
    QString error() const { return m_error; }

Q_SIGNALS:
    void progressed(int hashed, int total);
    void finished();

private:
    void hashed(qsizetype index, const QString &hash);
    void finish(bool succeeded);

    QSqlDatabase m_cafe;
    QSqlDatabase m_account;
    TicketBatchTerms m_terms;
    TicketHandOut m_handOut;
    QList<IssuedTicket> m_tickets;
    QStringList m_hashes;
    int m_hashed = 0;
    bool m_succeeded = false;
    QString m_error;
};

} // namespace kuv
