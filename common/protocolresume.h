#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// "RESUME<minutes>,WHO<member or ticket>" (server to station, UDP 5163): the station takes
// up a usage that runs on the server, with the minutes left on it. A member's or ticket's
// usage names them after WHO, and the station shows its logout for them; an anonymous
// usage has WHO alone and shows none. The server sends it when a station that starts asks
// for its state, and when it finds a station locked that it counts.
struct ProtocolResume {
    qint64 minutes = 0;
    QString who;

    QByteArray build() const;
    // Reads the argument after "RESUME"; nothing when it has no minutes or no WHO field.
    static std::optional<ProtocolResume> parseArgument(const QString &argument);

    bool operator==(const ProtocolResume &) const = default;
};
