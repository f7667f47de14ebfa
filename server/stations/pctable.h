#pragma once

#include "common/result.h"
#include "server/stations/pcrow.h"
#include "server/stations/timeupdate.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace kuv {

// The order in which a walk over the stations sees them: the tick walks by address, the
// station grid lists by station number, a walk over the stations' programs goes in the
// order the rows were added.
enum class PcOrder { ByIp, ByPcNo, ByKey };

// The only reader and writer of the PC table. Every value is bound; the column names come
// from PcColumn only.
// A station's address on the café's network and the hardware address it is woken by.
struct PcHardwareAddress {
    QString pcNo;
    QString ip;  // trimmed
    QString mac; // as stored; empty when none is known
};

namespace PcTable {

inline const QString PLACEHOLDER_PCNO = QStringLiteral("New Host");
inline const QString PLACEHOLDER_IP = QStringLiteral("N/A");

// The row with key `id`. Fails with the table's error, or with an empty message when there
// is no such row.
Result<PcRow> read(const QSqlDatabase &db, qint64 id);

// Every row in `order`.
Result<QList<PcRow>> readAll(const QSqlDatabase &db, PcOrder order);

// The rows whose IP, its spaces trimmed, is exactly `ip`, by address order: how a station's
// request finds its own row without reading every other one.
Result<QList<PcRow>> readByIp(const QSqlDatabase &db, const QString &ip);

// The first of `rows` whose PCNO, trimmed, is `name` trimmed: how the console and the web
// console find a station the operator named.
std::optional<PcRow> findByPcNo(const QList<PcRow> &rows, const QString &name);

// The PCNO of every station not in use, by PCNO: where a usage can be transferred to.
Result<QStringList> idleStationNumbers(const QSqlDatabase &db);

// Whether a station's MEMBER is exactly `member`: the member or ticket is logged in somewhere.
Result<bool> memberPresent(const QSqlDatabase &db, const QString &member);

// The stations in use in the tick's order (by address), their times as stored. A row whose
// START is not a moment counts as idle.
Result<QList<RunningUsage>> readRunningUsages(const QSqlDatabase &db);

// Writes `fields` into the row with key `id`.
Result<void> update(const QSqlDatabase &db, qint64 id, const PcFields &fields);

// Writes the tick's updates in one transaction. Each applies only to the usage it was
// worked out for: a row stopped, restarted or continued in the meantime keeps what that
// operation wrote, and REMAIN is taken from the row's SETMIN and FREEMIN as they are when
// written.
Result<void> writeTimeUpdates(const QSqlDatabase &db, const QList<TimeUpdate> &updates);

// Sets ADVPAY of the row with key `id` to 0 where it still is `amount`: a bill has used it.
Result<void> settleAdvancePayment(const QSqlDatabase &db, qint64 id, Money amount);

// Gives `column` the value 0 in every row where it holds no value.
Result<void> zeroWhereEmpty(const QSqlDatabase &db, QLatin1String column);

// Gives every row whose STATUS is exactly `from` the STATUS `to`.
Result<void> replaceStatus(const QSqlDatabase &db, const QString &from, const QString &to);

// Adds a row holding `fields`.
Result<void> insert(const QSqlDatabase &db, const PcFields &fields);

// Removes the row with key `id`.
Result<void> remove(const QSqlDatabase &db, qint64 id);

// Adds the placeholder station "New Host" / "N/A", cleared with status "NEW", unless a row's
// trimmed PCNO already is "New Host". Gives the key of the placeholder (the new or the
// existing one).
Result<qint64> addPlaceholder(const QSqlDatabase &db);

// PCNO, IP and MAC of every row, by PCNO.
Result<QList<PcHardwareAddress>> readHardwareAddresses(const QSqlDatabase &db);

// The PCNO of a row at `ip` (its IP trimmed) that has no MAC yet; none when there is none.
Result<std::optional<QString>> pcNoWithoutHardwareAddress(const QSqlDatabase &db, const QString &ip);

// Sets MAC of the rows whose trimmed PCNO is `pcNo` trimmed; none: no address.
Result<void> setHardwareAddress(const QSqlDatabase &db, const QString &pcNo, const std::optional<QString> &mac);

// The ZONE of the row with key `id`; none when it is in no zone or there is no such row.
Result<std::optional<qint64>> zoneOf(const QSqlDatabase &db, qint64 id);

// The ZONE of every row that is in one, by trimmed PCNO.
Result<QHash<QString, qint64>> zones(const QSqlDatabase &db);

// Puts the rows whose trimmed PCNO is `pcNo` trimmed into zone `zoneId`; none: into no zone.
Result<void> setZone(const QSqlDatabase &db, const QString &pcNo, std::optional<qint64> zoneId);

// Takes every row in zone `zoneId` out of it.
Result<void> clearZone(const QSqlDatabase &db, qint64 zoneId);

} // namespace PcTable

} // namespace kuv
