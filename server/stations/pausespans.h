#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kuv {

// Where a usage's pauses lie, kept in the station's PAUSES as "<from>-<until>;" per pause in
// seconds since the epoch, the pause going on ending in "<from>-". PAUSEDT moves on with
// every tick and PAUSEMIN only sums the pauses; a rate that changes with the hour needs
// to know which minutes were paused.
//
// The log begins with "@<start>;", the instant the usage began. START is local time, which
// names two instants in the hour repeated when the clocks go back; the instant tells them
// apart however long the server was down meanwhile. It counts only while START names it: a
// START corrected since is taken as written.
struct PauseSpan {
    QDateTime from;
    QDateTime until; // invalid while the pause goes on

    bool covers(const QDateTime &moment) const
    {
        return moment >= from && (!until.isValid() || moment < until);
    }
};

namespace PauseSpans {

// The log of a usage begun at `at`, with no pause yet.
QString startedAt(const QDateTime &at);
// The instant the usage began, seconds since the epoch; nothing for a log without it (a
// usage begun before the log kept it).
std::optional<qint64> startOf(const QString &log);

// The log with a pause begun at `at`; unchanged when a pause goes on already.
QString begun(const QString &log, const QDateTime &at);
// The log with the pause going on ended at `at`; unchanged when none goes on.
QString ended(const QString &log, const QDateTime &at);
// The pauses of a log; parts that are not in the form are skipped.
QList<PauseSpan> read(const QString &log);

} // namespace PauseSpans

} // namespace kuv
