#pragma once

#include "server/billing/purgeusagerecords.h"

#include <QDate>
#include <QPushButton>

#include <functional>

namespace kuv {

struct ServerContext;

// "Purge Report for this month": purges the usage records of the month the report calendar
// shows. Disabled while it works; the console's rights enable it for the chief administrator
// only.
class PurgeButton : public QPushButton
{
    Q_OBJECT
public:
    static inline const QString OBJECT_NAME = QStringLiteral("cmdPurge");

    PurgeButton(ServerContext &context, std::function<QDate()> calendarDate,
                QWidget *parent = nullptr);

    PurgeOutcome purge();

private:
    ServerContext &m_context;
    std::function<QDate()> m_calendarDate;
};

} // namespace kuv
