#include "server/people/memberlookup.h"

#include "common/val.h"
#include "server/people/peoplelog.h"
#include "server/people/unknownnamecheck.h"

namespace kuv {

MemberLookup::MemberLookup(const QSqlDatabase &account)
    : m_account(account)
{
}

bool MemberLookup::SQLFindMember(const QString &userName, const QString &password, QString *error)
{
    m_found.reset();
    const auto rows = candidates(userName, error);
    if (!rows)
        return false;
    if (password.trimmed().isEmpty()) {
        if (!rows->isEmpty())
            m_found = rows->first();
        return m_found.has_value();
    }
    const PasswordVerdict verdict = check(*rows, password);
    if (!verdict.matched)
        return false;
    // The row is kept before the rewrite, since rewriteClearText works on m_found.
    m_found = rows->at(*verdict.matched);
    if (verdict.rehash)
        rewriteClearText(*verdict.rehash);
    return true;
}

std::optional<QList<MemberRecord>> MemberLookup::candidates(const QString &userName, QString *error) const
{
    return MemberTable::read(m_account, QStringLiteral("USERNAME = ?"), {userName}, error);
}

PasswordVerdict MemberLookup::check(const QList<MemberRecord> &rows, const QString &password)
{
    PasswordVerdict verdict;
    if (rows.isEmpty())
        checkAgainstNobody(password);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!MemberTable::passwordMatches(rows.at(i).password, password))
            continue;
        verdict.matched = i;
        if (MemberTable::holdsClearText(rows.at(i).password)) {
            // A failed hash leaves the clear text in place and the login accepted.
            verdict.rehash = MemberTable::storedPassword(password);
            if (!verdict.rehash)
                qCWarning(lcPeople) << "member password could not be hashed";
        }
        break;
    }
    return verdict;
}

bool MemberLookup::takeVerified(const MemberRecord &verified, const std::optional<QVariant> &rehash,
                                QString *error)
{
    m_found.reset();
    const auto rows = candidates(verified.userName, error);
    if (!rows)
        return false;
    for (const MemberRecord &row : *rows) {
        // Only the password is compared, so minutes changed while the check ran don't turn the
        // login away. The fresh row is kept, not `verified`, so that later updates match the
        // table.
        if (row.password == verified.password) {
            m_found = row;
            break;
        }
    }
    if (m_found && rehash && MemberTable::holdsClearText(m_found->password))
        rewriteClearText(*rehash);
    return m_found.has_value();
}

// A failed rewrite leaves the clear text in place and the login accepted; the next match
// tries again.
void MemberLookup::rewriteClearText(const QVariant &hash)
{
    MemberRecord hashed = *m_found;
    hashed.password = hash;
    QString error;
    if (!MemberTable::update(m_account, *m_found, hashed, &error)) {
        qCWarning(lcPeople) << "clear-text member password left unhashed:" << error;
        return;
    }
    // Without this the kept row would still hold the clear text, and the next setTimeLeft would
    // match no row.
    m_found = hashed;
}

double MemberLookup::timeLeft() const
{
    // Null reads as 0, as does having no row at all.
    return m_found ? Val(m_found->timeLeft.toString()) : 0.0;
}

double MemberLookup::initialTime() const
{
    return m_found ? Val(m_found->initialTime.toString()) : 0.0;
}

bool MemberLookup::setTimeLeft(double minutes, QString *error)
{
    if (!m_found) {
        if (error)
            *error = QStringLiteral("no member found");
        return false;
    }
    MemberRecord changed = *m_found;
    changed.timeLeft = minutes;
    if (!MemberTable::update(m_account, *m_found, changed, error))
        return false;
    // Keeping the written values lets a second setTimeLeft on the same lookup succeed.
    m_found = changed;
    return true;
}

} // namespace kuv
