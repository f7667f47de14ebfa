#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

// A numeric IPv4 or IPv6 address from the command line or a setting; nothing for anything
// else. Names are never looked up.
std::optional<QHostAddress> numericAddress(const QString &text);

// Whether two addresses are the same computer, an IPv4 address and its IPv4-mapped IPv6 form
// included (a socket bound to any address reports its senders in the mapped form).
bool sameAddress(const QHostAddress &a, const QHostAddress &b);

// The address with an IPv4-mapped IPv6 form (::ffff:a.b.c.d) made plain IPv4 (a.b.c.d);
// any other address as it is.
QHostAddress plainAddress(const QHostAddress &address);
