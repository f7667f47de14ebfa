#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// A station's report of its state (station program to server, UDP 5162), sent every
// REPORT_INTERVAL_SECONDS and at once on any change:
//
//     STATESHOWSINUSE,LEFT1740,CLOCK1767552000000,REFUSED,STARTING0,LOGOUT0,WHOmaria
//
// SHOWS what the customer sees (LOCKED, INUSE or FROZEN); LEFT the seconds left on the
// station's own countdown (empty: none runs, or an open-ended usage); CLOCK the station's
// clock in milliseconds since the epoch (UTC); REFUSED why the station refused the last
// command it refused (UNSIGNED, WRONGKEY, CLOCK, REPLAYED; empty: it refused none since
// it last obeyed one); STARTING 1 in the first report after the program started, which
// asks the server for the station's usage; LOGOUT 1 from the moment a member pressed
// Member Logout until the server has answered the logout (the station is locked for a
// member who has left: nothing may open it again for them); WHO the member or ticket the station shows
// (empty for none), last, so that it may hold commas.
struct StationStateReport {
    static constexpr int REPORT_INTERVAL_SECONDS = 15;

    enum class Shows { Locked, InUse, Frozen };
    enum class Refusal { None, Unsigned, WrongKey, Clock, Replayed };

    Shows shows = Shows::Locked;
    std::optional<qint64> secondsLeft;
    qint64 clockMs = 0;
    Refusal refused = Refusal::None;
    bool starting = false;
    bool logoutHeld = false;
    QString who;

    QByteArray build() const;
    // Nothing for a datagram that is not a report or has a field missing or malformed.
    static std::optional<StationStateReport> parse(const QByteArray &datagram);

    // "locked", "in use", "frozen": the words the server shows.
    static QString showsText(Shows shows);

    bool operator==(const StationStateReport &) const = default;
};
