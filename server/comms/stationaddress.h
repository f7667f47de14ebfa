#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kuv {

// A station as a walk over the stations sees it: its name and the address its commands go
// to, as the PC table holds them.
struct StationAddress {
    QString pcno;
    QString ip;

    bool operator==(const StationAddress &) const = default;
};

// Every PC row in the table's stored order (the order the rows were added), read once: a
// walk goes over this snapshot even while rows change meanwhile. Nothing with *error set
// when PC cannot be read.
std::optional<QList<StationAddress>> readStationAddresses(const QSqlDatabase &cafe,
                                                          QString *error = nullptr);

} // namespace kuv
