#pragma once

#include "server/tickets/ticketbatch.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

#include <optional>

namespace kuv {

// A batch of tickets made without holding the event loop: the numbers and PINs are drawn at
// once, the PIN hashes (a third of a second each) are made side by side on the hash workers'
// batch lane, the tickets are handed out (their sheet printed) there too, and the batch is
// stored once the last hash is in and the sheet is done. Stations' requests, their logins'
// hash checks included, and the console go on meanwhile; `progressed` counts the hashes made.
// `handOut` must be pure: it runs on a worker with copies of the tickets.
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
    // Whether the tickets were handed out but the sale failed: their sheet holds PINs that
    // were never sold.
    bool handedOutUnsold() const { return !m_succeeded && m_handedOut && m_handedOut->done; }

Q_SIGNALS:
    void progressed(int hashed, int total);
    void finished();

private:
    struct HandedOut {
        bool done = false;
        QString error;
    };

    void hashed(qsizetype index, const QString &hash);
    void handedOut(const HandedOut &result);
    void storeOnceAllIn();
    void finish(bool succeeded);

    QSqlDatabase m_cafe;
    QSqlDatabase m_account;
    TicketBatchTerms m_terms;
    TicketHandOut m_handOut;
    QList<IssuedTicket> m_tickets;
    QStringList m_hashes;
    int m_hashed = 0;
    std::optional<HandedOut> m_handedOut;
    bool m_succeeded = false;
    QString m_error;
};

} // namespace kuv
