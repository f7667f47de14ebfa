#pragma once

#include "common/result.h"

#include <QSqlDatabase>
#include <QString>

class Clock;
class ctlReg;

namespace kuv {

// Where branches share one member database, the members in use at any branch: a row per
// member in MEMBERSINUSE of that database (the member's name as its key), naming the branch
// and the station's address that hold the usage and when that branch last said it still does. A login takes
// the row in a transaction of its own before it starts the usage: of two branches logging one
// member in at the same instant, the unique key lets exactly one insert it. The usage's end
// releases it. Each branch confirms its rows every HEARTBEAT_SECONDS and drops those of members
// no longer on its stations; a row its branch has not confirmed for TIMEOUT_SECONDS (the
// branch is gone, or cut off) no longer holds the member.
//
// A café whose member database is its own database needs none of this: its PC table says who
// is in use (PcTable::memberPresent), and nothing is written.
class MemberPresence
{
public:
    static constexpr qint64 HEARTBEAT_SECONDS = 60;
    static constexpr qint64 TIMEOUT_SECONDS = 300;
    static inline const QString TABLE = QStringLiteral("MEMBERSINUSE");

    enum class Take { Taken, HeldElsewhere };

    // `branch` names this server among those that share `account`; stable across restarts.
    MemberPresence(const QSqlDatabase &cafe, const QSqlDatabase &account, const Clock &clock,
                   QString branch);

    // Whether the member database is another database than the café's.
    bool shared() const { return m_shared; }
    QString branch() const { return m_branch; }

    // Creates MEMBERSINUSE in the member database if it is not there yet.
    Result<void> prepare() const;
    // Holds `member` for this branch's station at `station`, unless another branch holds it now.
    Result<Take> take(const QString &member, const QString &station) const;
    // The member's usage at this branch has ended.
    Result<void> release(const QString &member) const;
    // This branch's rows are confirmed; those of members on none of its stations go.
    Result<void> confirm() const;

private:
    qint64 nowMs() const;

    QSqlDatabase m_cafe;
    QSqlDatabase m_account;
    const Clock &m_clock;
    QString m_branch;
    bool m_shared = false;
};

// This server's name among branches: made once and kept in the registry store.
QString branchName(ctlReg &registry);

} // namespace kuv
