#pragma once

#include "server/stations/pcrow.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The order in which a walk over the stations sees them: the tick walks by address, the
// station grid lists by station number.
enum class PcOrder { ByIp, ByPcNo };

// Reading and writing rows of the PC table. Every value is bound; the column names come
// from PcColumn only.
namespace PcTable {

inline const QString PLACEHOLDER_PCNO = QStringLiteral("New Host");
inline const QString PLACEHOLDER_IP = QStringLiteral("N/A");

// The row with key `id`; nothing when there is none or the table cannot be read (*error
// tells which: it stays empty for a missing row).
std::optional<PcRow> read(const QSqlDatabase &db, qint64 id, QString *error = nullptr);

// Every row in `order`; nothing with *error set when the table cannot be read.
std::optional<QList<PcRow>> readAll(const QSqlDatabase &db, PcOrder order,
                                    QString *error = nullptr);

// The rows whose IP, its spaces trimmed, is exactly `ip`, by address order: how a station's
// request finds its own row without reading every other one. Nothing with *error set when
// the table cannot be read.
std::optional<QList<PcRow>> readByIp(const QSqlDatabase &db, const QString &ip,
                                     QString *error = nullptr);

// The first of `rows` whose PCNO, trimmed, is `name` trimmed: how the console and the web
// console find a station the operator named.
std::optional<PcRow> findByPcNo(const QList<PcRow> &rows, const QString &name);

// Writes `fields` into the row with key `id`.
bool update(const QSqlDatabase &db, qint64 id, const PcFields &fields, QString *error = nullptr);

// Adds the placeholder station "New Host" / "N/A", cleared with status "NEW", unless a row's
// trimmed PCNO already is "New Host". Returns the key of the placeholder (the new or the
// existing one); nothing with *error set when the table cannot be read or written.
std::optional<qint64> addPlaceholder(const QSqlDatabase &db, QString *error = nullptr);

} // namespace PcTable
