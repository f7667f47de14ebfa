#pragma once

#include "common/protocolstatereport.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace kuv {

// What the server last heard from one station program, and whether the two can talk.
struct StationLink {
    // Unknown: the station never reported since the server started (an older station
    // program, or one that is off). Online: it reports and its reports are taken. Offline:
    // three reports missed, or its commands went unanswered. Refusing: it is heard, but one
    // side refuses the other's messages (see reason).
    enum class State { Unknown, Online, Offline, Refusing };
    enum class Reason { None, Unsigned, WrongKey, Clock, Replayed, Unreachable };

    State state = State::Unknown;
    Reason reason = Reason::None;
    QDateTime lastHeard;
    std::optional<StationStateReport::Shows> shows;
    std::optional<qint64> secondsLeft;
    QString who;
    // The station's clock minus the server's, in seconds, from its last report or stamp.
    std::optional<qint64> clockOffsetSeconds;

    // "unknown", "online", "offline", "refusing".
    static QString stateText(State state);
    // "unsigned", "wrong key", "clock", "replayed", "unreachable"; empty for None.
    static QString reasonText(Reason reason);
    // One line for a person: "online", "refusing: clock (+40 s)", "offline: unreachable".
    QString summary() const;

    bool operator==(const StationLink &) const = default;
};

// The link of every station heard since the server started, by address. Fed by the command
// channel (reports, acknowledgements, refusals, commands that went unanswered); read by the
// station grid, the API and the web board. Held in memory: a link is what is heard now.
class StationLinks : public QObject
{
    Q_OBJECT
public:
    // Three missed reports: the station is offline.
    static constexpr qint64 SILENCE_SECONDS = 3 * StationStateReport::REPORT_INTERVAL_SECONDS;
    // A clock further off than the signatures allow: the station refuses our commands.
    static constexpr qint64 CLOCK_LIMIT_SECONDS = 30;

    explicit StationLinks(QObject *parent = nullptr);

    // A report that passed the signature check, read at `receivedAt` (the server's clock).
    void reportAccepted(const QString &ip, const StationStateReport &report,
                        const QDateTime &receivedAt);
    // An acknowledgement that passed the signature check.
    void acknowledged(const QString &ip, const QDateTime &receivedAt);
    // A message refused for `reason`; for Clock with the offset its stamp showed.
    void refused(const QString &ip, StationLink::Reason reason, const QDateTime &receivedAt,
                 std::optional<qint64> clockOffsetSeconds = std::nullopt);
    // A command to the station went unanswered to its last resend.
    void unreachable(const QString &ip);
    // Marks offline every station not heard for SILENCE_SECONDS before `now`.
    void checkSilence(const QDateTime &now);

    // Unknown for a station never heard.
    StationLink link(const QString &ip) const;

Q_SIGNALS:
    // The state or its reason changed: once per change, for the activity log.
    void linkChanged(const QString &ip, const kuv::StationLink &link, const kuv::StationLink &before);
    // Anything about any station changed (also only what it shows): for the views.
    void changed();

private:
    static QString keyOf(const QString &ip);
    void store(const QString &ip, const StationLink &link);
    void setState(StationLink &link, StationLink::State state, StationLink::Reason reason);

    QHash<QString, StationLink> m_links;
};

} // namespace kuv
