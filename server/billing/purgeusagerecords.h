#pragma once

#include <QDate>
#include <QString>

namespace kuv {

struct ServerContext;

// What became of a purge.
enum class PurgeOutcome {
    Declined, // the administrator answered No
    CurrentMonthKept, // the calendar shows the current month: nothing is deleted
    Purged,
    Failed, // nothing was deleted; the administrator has been told why
};

namespace PurgeTexts {
inline const QString TITLE = QStringLiteral("Purge Accounting File");
inline const QString QUESTION = QStringLiteral("Do you want to Purge Accounting file ?");
inline const QString PROGRESS = QStringLiteral("Purging Accounting file.....");
inline const QString LOGGED = QStringLiteral("Accounting database purge month -> ");
inline const QString FAILED = QStringLiteral("The Accounting file was not purged, no record was deleted: ");
} // namespace PurgeTexts

// Deletes the usage records (ACCOUNTING rows) of the calendar's month of the calendar's year,
// paid and unpaid, members' and walk-in customers' alike, once the administrator says Yes.
// Other charges and cash records stay. The current month is never purged. The delete is one
// transaction: either the whole month goes, or nothing and the administrator is told.
PurgeOutcome purgeUsageRecords(ServerContext &context, const QDate &calendar);

} // namespace kuv
