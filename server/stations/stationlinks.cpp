/*
 * Turns what is heard from the stations into one link per address. The event methods take a copy
 * of the link, change the fields they know about and hand the copy to store(), the one place that
 * writes the table and emits the signals. link() reads the same table. Silence is no event, so
 * checkSilence() has to be called again and again for a station that stops reporting to become
 * offline.
 */
#include "server/stations/stationlinks.h"

#include <QStringList>

#include <cmath>

namespace kuv {

using State = StationLink::State;
using Reason = StationLink::Reason;

namespace {

Reason reasonOf(StationStateReport::Refusal refusal)
{
    switch (refusal) {
    case StationStateReport::Refusal::None:
        return Reason::None;
    case StationStateReport::Refusal::Unsigned:
        return Reason::Unsigned;
    case StationStateReport::Refusal::WrongKey:
        return Reason::WrongKey;
    case StationStateReport::Refusal::Clock:
        return Reason::Clock;
    case StationStateReport::Refusal::Replayed:
        return Reason::Replayed;
    }
    return Reason::None;
}

// Positive when the station's clock is ahead. Rounded to the nearest second: 40400 ms ahead gives
// 40, 1500 ms behind gives -2.
qint64 offsetSeconds(qint64 stationMs, const QDateTime &serverTime)
{
    return qint64(std::llround(double(stationMs - serverTime.toMSecsSinceEpoch()) / 1000.0));
}

} // namespace

QString StationLink::stateText(State state)
{
    switch (state) {
    case State::Unknown:
        return QStringLiteral("unknown");
    case State::Online:
        return QStringLiteral("online");
    case State::Offline:
        return QStringLiteral("offline");
    case State::Refusing:
        return QStringLiteral("refusing");
    }
    return QString();
}

QString StationLink::reasonText(Reason reason)
{
    switch (reason) {
    case Reason::None:
        return QString();
    case Reason::Unsigned:
        return QStringLiteral("unsigned");
    case Reason::WrongKey:
        return QStringLiteral("wrong key");
    case Reason::Clock:
        return QStringLiteral("clock");
    case Reason::Replayed:
        return QStringLiteral("replayed");
    case Reason::Unreachable:
        return QStringLiteral("unreachable");
    }
    return QString();
}

// The offset is added for a clock refusal only. Its plus sign is put in by hand, while a negative
// number brings its own minus: 40 gives "(+40 s)", -40 gives "(-40 s)".
QString StationLink::summary() const
{
    QString text = stateText(state);
    if (reason != Reason::None)
        text += QStringLiteral(": ") + reasonText(reason);
    if (reason == Reason::Clock && clockOffsetSeconds) {
        const qint64 offset = *clockOffsetSeconds;
        text += QStringLiteral(" (%1%2 s)").arg(offset >= 0 ? QStringLiteral("+") : QString()).arg(offset);
    }
    return text;
}

StationLinks::StationLinks(QObject *parent)
    : QObject(parent)
{
}

QString StationLinks::keyOf(const QString &ip)
{
    return ip.trimmed();
}

// QHash::value() gives a default link for an absent key, so an unheard station reads as Unknown
// and asking for it adds no entry.
StationLink StationLinks::link(const QString &ip) const
{
    return m_links.value(keyOf(ip));
}

void StationLinks::setState(StationLink &link, State state, Reason reason)
{
    link.state = state;
    link.reason = reason;
}

void StationLinks::store(const QString &ip, const StationLink &link)
{
    const QString key = keyOf(ip);
    const StationLink before = m_links.value(key);
    // Equality covers every field, lastHeard too, so a report with the same content but a later
    // time is still stored and emits changed().
    if (before == link)
        return;
    // Stored before the signals, so a slot that calls link() gets the new values.
    m_links.insert(key, link);
    if (before.state != link.state || before.reason != link.reason)
        Q_EMIT linkChanged(key, link, before);
    Q_EMIT changed();
}

void StationLinks::reportAccepted(const QString &ip, const StationStateReport &report,
                                  const QDateTime &receivedAt)
{
    StationLink link = this->link(ip);
    link.lastHeard = receivedAt;
    link.shows = report.shows;
    link.secondsLeft = report.secondsLeft;
    link.who = report.who;
    link.clockOffsetSeconds = offsetSeconds(report.clockMs, receivedAt);
    // The offset measured here is tested ahead of the station's own refusal, so 31 s shows as
    // Clock whatever the station reports; 30 s either way still passes.
    if (std::abs(*link.clockOffsetSeconds) > CLOCK_LIMIT_SECONDS)
        setState(link, State::Refusing, Reason::Clock);
    else if (report.refused != StationStateReport::Refusal::None)
        setState(link, State::Refusing, reasonOf(report.refused));
    else
        setState(link, State::Online, Reason::None);
    store(ip, link);
}

void StationLinks::acknowledged(const QString &ip, const QDateTime &receivedAt)
{
    StationLink link = this->link(ip);
    link.lastHeard = receivedAt;
    // A refusal stands until a report says otherwise; an answer ends an outage.
    if (link.state != State::Refusing)
        setState(link, State::Online, Reason::None);
    store(ip, link);
}

void StationLinks::refused(const QString &ip, Reason reason, const QDateTime &receivedAt,
                           std::optional<qint64> clockOffsetSeconds)
{
    StationLink link = this->link(ip);
    link.lastHeard = receivedAt;
    // Without a measured offset the one from an earlier message stays.
    if (clockOffsetSeconds)
        link.clockOffsetSeconds = clockOffsetSeconds;
    setState(link, State::Refusing, reason);
    store(ip, link);
}

void StationLinks::unreachable(const QString &ip)
{
    // Only an Online link goes offline here, so a station never heard stays Unknown.
    StationLink link = this->link(ip);
    // A refusing station is heard and its refusal explains the silence; an offline one is
    // marked already.
    if (link.state != State::Online)
        return;
    setState(link, State::Offline, Reason::Unreachable);
    store(ip, link);
}

void StationLinks::checkSilence(const QDateTime &now)
{
    const QDateTime heardBy = now.addSecs(-SILENCE_SECONDS);
    QStringList silent;
    for (auto it = m_links.cbegin(); it != m_links.cend(); ++it) {
        const StationLink &link = it.value();
        const bool heard = link.state == State::Online || link.state == State::Refusing;
        // The limit is strict: a station heard exactly SILENCE_SECONDS ago still counts as heard.
        if (heard && link.lastHeard < heardBy)
            silent.append(it.key());
    }
    // The addresses are collected first because store() inserts into the hash that the loop above
    // walks.
    for (const QString &ip : silent) {
        StationLink link = m_links.value(ip);
        setState(link, State::Offline, Reason::None);
        store(ip, link);
    }
}

} // namespace kuv
