#include "server/console/purgebutton.h"

namespace kuv {

PurgeButton::PurgeButton(ServerContext &context, std::function<QDate()> calendarDate,
                         QWidget *parent)
    : QPushButton(QStringLiteral("Purge Report for this month"), parent)
    , m_context(context)
    , m_calendarDate(std::move(calendarDate))
{
    setObjectName(OBJECT_NAME);
    connect(this, &QPushButton::clicked, this, [this] { purge(); });
}

PurgeOutcome PurgeButton::purge()
{
    // The question waits in an event loop: a second click must not start a second purge.
    setEnabled(false);
    const PurgeOutcome outcome = purgeUsageRecords(m_context, m_calendarDate());
    setEnabled(true);
    return outcome;
}

} // namespace kuv
