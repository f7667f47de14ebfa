#include "server/people/memberlookup.h"

#include "common/val.h"
#include "server/people/peoplelog.h"

MemberLookup::MemberLookup(const QSqlDatabase &account)
    : m_account(account)
{
}

bool MemberLookup::SQLFindMember(const QString &userName, const QString &password, QString *error)
{
    m_found.reset();
    const auto rows = MemberTable::read(m_account, QStringLiteral("USERNAME = ?"), {userName}, error);
    if (!rows)
        return false;
    const bool byNameAlone = password.trimmed().isEmpty();
    for (const MemberRecord &row : *rows) {
        if (byNameAlone || MemberTable::passwordMatches(row.password, password)) {
            m_found = row;
            break;
        }
    }
    if (m_found && !byNameAlone && MemberTable::holdsClearText(m_found->password))
        rewriteClearText(password);
    return m_found.has_value();
}

// A failed rewrite leaves the clear text in place and the login accepted; the next match
// tries again.
void MemberLookup::rewriteClearText(const QString &password)
{
    const auto hash = MemberTable::storedPassword(password);
    if (!hash) {
        qCWarning(lcPeople) << "member password could not be hashed";
        return;
    }
    MemberRecord hashed = *m_found;
    hashed.password = *hash;
    QString error;
    if (!MemberTable::update(m_account, *m_found, hashed, &error)) {
        qCWarning(lcPeople) << "clear-text member password left unhashed:" << error;
        return;
    }
    m_found = hashed;
}

double MemberLookup::timeLeft() const
{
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
    m_found = changed;
    return true;
}
