#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

// The one reply datagram of a station (to the server's UDP 5162): "PROGLISTRUNNING" and,
// for each running program, "," and its window title.
class ProtocolRunningPrograms
{
public:
    QStringList titles;

    // The reply; titles that would make it larger than one datagram are left out, whole.
    QByteArray build() const;

    // Reads a reply as the server does: recognised by its first 15 characters; the titles
    // are the comma-separated fields after the first. Nothing for any other datagram.
    static std::optional<ProtocolRunningPrograms> parse(const QByteArray &datagram);

    bool operator==(const ProtocolRunningPrograms &) const = default;
};
