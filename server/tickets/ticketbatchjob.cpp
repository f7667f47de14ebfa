/*
 * Spreads one ticket batch over the hash workers. start() draws the tickets itself, then queues
 * the hand-out and one hash for each ticket; as results come in they are kept in m_hashes and
 * m_handedOut, and whichever arrives last triggers the store and the finished signal. The counter
 * of hashes is never reset, so a job object makes one batch.
 */
#include "server/tickets/ticketbatchjob.h"

#include "common/passwordhash.h"
#include "server/core/hashworkers.h"

#include <QMetaObject>

namespace kuv {

TicketBatchJob::TicketBatchJob(const QSqlDatabase &cafe, const QSqlDatabase &account,
                               TicketBatchTerms terms, TicketHandOut handOut, QObject *parent)
    : QObject(parent)
    , m_cafe(cafe)
    , m_account(account)
    , m_terms(std::move(terms))
    , m_handOut(std::move(handOut))
{
}

void TicketBatchJob::start()
{
    const std::optional<QList<IssuedTicket>> drawn = drawTickets(m_cafe, m_account, m_terms, &m_error);
    if (!drawn) {
        // Queued so that finished is not emitted from within start(): a caller that connects right
        // after the call still hears it.
        QMetaObject::invokeMethod(this, [this] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    m_tickets = *drawn;
    // Given its full size now, because hashes may come in any order and each is put at its
    // ticket's index.
    m_hashes = QStringList(m_tickets.size());
    // Queued first, so the sheet is printed beside the first hashes, not after the last.
    if (m_handOut) {
        // The worker gets copies of the function and the tickets, so it does not touch the job's
        // members.
        HashWorkers::run<HandedOut>(
            this,
            [handOut = m_handOut, tickets = m_tickets] {
                HandedOut result;
                result.done = handOut(tickets, &result.error);
                return result;
            },
            [this](const HandedOut &result) { handedOut(result); }, HashWorkers::Lane::Batch);
    } else {
        // Without a hand-out it counts as done; otherwise storeOnceAllIn would wait for it
        // forever.
        m_handedOut = HandedOut{true, {}};
    }
    for (qsizetype i = 0; i < m_tickets.size(); ++i) {
        HashWorkers::run<QString>(
            this, [pin = m_tickets.at(i).pin] { return hashPassword(pin); },
            [this, i](const QString &hash) { hashed(i, hash); }, HashWorkers::Lane::Batch);
    }
}

void TicketBatchJob::hashed(qsizetype index, const QString &hash)
{
    m_hashes[index] = hash;
    ++m_hashed;
    Q_EMIT progressed(m_hashed, int(m_tickets.size()));
    storeOnceAllIn();
}

void TicketBatchJob::handedOut(const HandedOut &result)
{
    m_handedOut = result;
    storeOnceAllIn();
}

void TicketBatchJob::storeOnceAllIn()
{
    // With three tickets and a hand-out there are four results: the first three return here and
    // the fourth goes on to store.
    if (m_hashed < m_tickets.size() || !m_handedOut)
        return;
    // The sheet is out already; the sale is committed only when it was written.
    const HandedOut sheet = *m_handedOut;
    // storeTicketBatch asks its hand-out before it commits; this one only repeats the recorded
    // outcome, so nothing is printed twice.
    const TicketHandOut wasHandedOut = [sheet](const QList<IssuedTicket> &, QString *error) {
        if (!sheet.done && error)
            *error = sheet.error;
        return sheet.done;
    };
    finish(storeTicketBatch(m_cafe, m_terms, m_tickets, m_hashes, &m_error, wasHandedOut));
}

void TicketBatchJob::finish(bool succeeded)
{
    // Set before the signal, so that slots of finished can read the result. m_handedOut is kept,
    // as handedOutUnsold needs it.
    m_succeeded = succeeded;
    if (!succeeded)
        m_tickets.clear(); // their PINs were never sold
    Q_EMIT finished();
}

} // namespace kuv
