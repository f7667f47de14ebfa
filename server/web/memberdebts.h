#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kuv {

struct PcRow;

// What the members using the stations owe: for each member usage whose account has a time
// limit, the account's TIMELEFT less the minutes the usage would be charged now; the members
// whose balance is below 0 are listed by user name with the minutes they owe. The account
// database is read only when a member uses a station.
QHash<QString, double> memberDebtsAt(const QSqlDatabase &account, const QList<PcRow> &stations);

} // namespace kuv
