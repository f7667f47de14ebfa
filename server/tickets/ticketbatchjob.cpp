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
        QMetaObject::invokeMethod(this, [this] { finish(false); }, Qt::QueuedConnection);
        return;
    }
    m_tickets = *drawn;
    m_hashes = QStringList(m_tickets.size());
    for (qsizetype i = 0; i < m_tickets.size(); ++i) {
        HashWorkers::run<QString>(
            this, [pin = m_tickets.at(i).pin] { return hashPassword(pin); },
            [this, i](const QString &hash) { hashed(i, hash); });
    }
}

void TicketBatchJob::hashed(qsizetype index, const QString &hash)
{
    m_hashes[index] = hash;
    ++m_hashed;
    Q_EMIT progressed(m_hashed, int(m_tickets.size()));
    if (m_hashed == m_tickets.size())
        finish(storeTicketBatch(m_cafe, m_terms, m_tickets, m_hashes, &m_error, m_handOut));
}

void TicketBatchJob::finish(bool succeeded)
{
    m_succeeded = succeeded;
    if (!succeeded)
        m_tickets.clear(); // their PINs were never sold
    Q_EMIT finished();
}

} // namespace kuv
