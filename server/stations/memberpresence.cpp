/*
 * Each operation first asks m_shared and reports success without any SQL when the café and its
 * members live on one connection. Otherwise prepare() has to come first, since the rest expect its
 * table. take() clears, inserts and reads back in one transaction, release() deletes the branch's
 * own row, and confirm() compares the branch's rows with the café's PC table before it renews
 * SEEN. SEEN links the branches: one writes it, and another's take() measures it against its own
 * clock.
 */
#include "server/stations/memberpresence.h"

#include "common/clock.h"
#include "common/ctlreg.h"
#include "server/core/db/serverregistry.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/stations/pctable.h"

#include <QDateTime>
#include <QUuid>

namespace kuv {

namespace {

const QString BRANCH_VALUE = QStringLiteral("BranchName");

} // namespace

QString branchName(ctlReg &registry)
{
    // Only an empty value leads to a new name. Under a changed name this server's earlier rows
    // would count as another branch's until they time out.
    QString name = ServerRegistry::read(registry, BRANCH_VALUE);
    if (name.isEmpty()) {
        name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ServerRegistry::write(registry, BRANCH_VALUE, name);
    }
    return name;
}

// m_shared is settled once, by connection name: an invalid account connection or the café's own
// leaves it false. The clock is kept by reference and has to outlive this object.
MemberPresence::MemberPresence(const QSqlDatabase &cafe, const QSqlDatabase &account,
                               const Clock &clock, QString branch)
    : m_cafe(cafe)
    , m_account(account)
    , m_clock(clock)
    , m_branch(std::move(branch))
    , m_shared(account.isValid() && account.connectionName() != cafe.connectionName())
{
}

qint64 MemberPresence::nowMs() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

Result<void> MemberPresence::prepare() const
{
    if (!m_shared)
        return {};
    return runStatement(m_account, QStringLiteral("CREATE TABLE IF NOT EXISTS MEMBERSINUSE ("
                                                  "USERNAME VARCHAR(50) PRIMARY KEY, "
                                                  "BRANCH VARCHAR(64) NOT NULL, STATION VARCHAR(50), "
                                                  "SEEN BIGINT NOT NULL)"));
}

// A row of this branch is stale here: the caller has found the member on none of its
// stations. Another branch's row counts until its timeout. Of two branches inserting at once,
// the database lets the second wait for the first's commit and then insert nothing.
Result<MemberPresence::Take> MemberPresence::take(const QString &member, const QString &station) const
{
    if (!m_shared)
        return Take::Taken;
    SqlTransaction transaction(m_account);
    if (!transaction.isActive())
        return Failure{transaction.error()};
    // One reading serves both the cutoff and the new SEEN. At now = 1000000 the cutoff is 700000:
    // a row seen at 699999 goes, one seen at exactly 700000 still holds.
    const qint64 now = nowMs();
    const Result<void> cleared = runStatement(
        m_account, QStringLiteral("DELETE FROM MEMBERSINUSE WHERE USERNAME = ? AND (BRANCH = ? OR SEEN < ?)"),
        {member, m_branch, now - TIMEOUT_SECONDS * 1000});
    if (!cleared)
        return failureOf(cleared);
    // A row that survived the delete makes this insert do nothing and still succeed, so success
    // alone does not tell who holds the member.
    const Result<void> inserted = runStatement(
        m_account, QStringLiteral("INSERT INTO MEMBERSINUSE (USERNAME, BRANCH, STATION, SEEN) VALUES (?, ?, ?, ?) "
                                  "ON CONFLICT (USERNAME) DO NOTHING"),
        {member, m_branch, station.trimmed(), now});
    if (!inserted)
        return failureOf(inserted);
    // Reading the row back gives the answer: whichever branch it names holds the member.
    auto holder = runQuery(m_account, QStringLiteral("SELECT BRANCH FROM MEMBERSINUSE WHERE USERNAME = ?"), {member});
    if (!holder)
        return failureOf(holder);
    if (!holder->next())
        return Failure{QStringLiteral("the member's presence was not written")};
    if (holder->value(0).toString() != m_branch)
        return Take::HeldElsewhere;
    // The select is closed first so that it does not stay open across the commit.
    holder->finish();
    if (!transaction.commit())
        return Failure{transaction.error()};
    return Take::Taken;
}

// The branch in the condition keeps a late release here from deleting a hold another branch has
// taken since.
Result<void> MemberPresence::release(const QString &member) const
{
    if (!m_shared)
        return {};
    return runStatement(m_account, QStringLiteral("DELETE FROM MEMBERSINUSE WHERE USERNAME = ? AND BRANCH = ?"),
                        {member, m_branch});
}

Result<void> MemberPresence::confirm() const
{
    if (!m_shared)
        return {};
    auto rows = runQuery(m_account, QStringLiteral("SELECT USERNAME FROM MEMBERSINUSE WHERE BRANCH = ?"), {m_branch});
    if (!rows)
        return failureOf(rows);
    // Names are gathered first and deleted afterwards, so the table does not change under the
    // running select.
    QStringList gone;
    while (rows->next()) {
        const QString member = rows->value(0).toString();
        const Result<bool> present = PcTable::memberPresent(m_cafe, member);
        if (!present)
            return failureOf(present);
        if (!*present)
            gone.append(member);
    }
    for (const QString &member : gone) {
        if (const Result<void> released = release(member); !released)
            return released;
    }
    // Comes last, so only the remaining rows are renewed. A failure above returns before this, and
    // the rows then age towards their timeout.
    return runStatement(m_account, QStringLiteral("UPDATE MEMBERSINUSE SET SEEN = ? WHERE BRANCH = ?"),
                        {nowMs(), m_branch});
}

} // namespace kuv
