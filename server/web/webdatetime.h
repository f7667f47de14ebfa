#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kuv {

// Dates and times on the web console's pages: written as "12/13/2026 1:05:09 PM", like the
// console's station grid, and read back from that form or "2026-12-13 13:05:09" (the time
// may be left out, or written without seconds). Anything else is no date.
QString webDateTimeText(const QDateTime &when);
std::optional<QDateTime> parseWebDateTime(const QString &text);

} // namespace kuv
