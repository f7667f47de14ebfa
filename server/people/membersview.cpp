#include "server/people/membersview.h"

#include "common/numbertext.h"
#include "server/core/activitylog.h"
#include "server/people/peoplelog.h"
#include "server/tickets/ticketcode.h"
#include "server/tickets/tickettable.h"

namespace kuv {

namespace {

// Names differing only in letter case or outer spaces count as one member here: " Anna" finds
// "anna".
QString comparable(const QString &userName)
{
    return userName.trimmed().toLower();
}

// Returns the result as well as setting the text, so that a caller can fail in one statement.
MemberSave failed(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return MemberSave::Failed;
}

const QString TIME_LEFT_EXPECTED =
    QStringLiteral("Timeleft : takes the member's minutes as a number, like 60.");
const QString INITIAL_TIME_EXPECTED =
    QStringLiteral("Initial Time : takes the member's minutes as a number, like 60.");
const QString NAME_IS_A_TICKET =
    QStringLiteral("This name is the number of a prepaid ticket: choose another one.");

struct MemberNumbers {
    double timeLeft = 0;
    double initialTime = 0;
};

// The two boxes as numbers, or why they cannot be stored.
std::optional<MemberNumbers> readNumbers(const MemberEntry &entry, QString *error)
{
    const std::optional<double> timeLeft = numberFromText(entry.timeLeft);
    const std::optional<double> initialTime = numberFromText(entry.initialTime);
    // Both boxes must be numbers before either is used; when both are wrong, the message is about
    // Timeleft.
    if (timeLeft && initialTime)
        return MemberNumbers{*timeLeft, *initialTime};
    if (error)
        *error = timeLeft ? notANumberMessage(entry.initialTime, INITIAL_TIME_EXPECTED)
                          : notANumberMessage(entry.timeLeft, TIME_LEFT_EXPECTED);
    return std::nullopt;
}

} // namespace

MembersView::MembersView(const QSqlDatabase &account, QObject *parent)
    : QAbstractListModel(parent)
    , m_account(account)
{
}

bool MembersView::reload(QString *error)
{
    beginResetModel();
    const auto rows = MemberTable::read(m_account, QString(), {}, error);
    // A failed read leaves the list empty rather than showing rows that may be out of date.
    m_rows = rows.value_or(QList<MemberRecord>());
    m_currentRow = -1;
    endResetModel();
    return rows.has_value();
}

bool MembersView::FindMember(const QString &userName)
{
    // Cleared before the search, so a name that isn't found leaves no earlier member selected.
    m_currentRow = -1;
    const QString wanted = comparable(userName);
    if (wanted.isEmpty())
        return false;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (comparable(m_rows.at(row).userName) == wanted) {
            m_currentRow = row;
            return true;
        }
    }
    return false;
}

const MemberRecord *MembersView::current() const
{
    // The pointer leads into m_rows and is invalid after the next reload; copy the record to keep
    // it longer.
    return m_currentRow < 0 ? nullptr : &m_rows.at(m_currentRow);
}

MemberSave MembersView::addMember(const MemberEntry &entry, QString *error)
{
    const QString userName = entry.userName.trimmed();
    // Tested ahead of the hashing so that no hash is worked out for a blank or taken name. A taken
    // name also leaves the existing member as the current one.
    if (userName.isEmpty() || FindMember(userName))
        return MemberSave::NothingDone;
    const auto password = MemberTable::storedPassword(entry.password);
    if (!password)
        return failed(error, QStringLiteral("the password could not be hashed"));
    return addHashedMember(entry, *password, error);
}

MemberSave MembersView::addHashedMember(const MemberEntry &entry, const QVariant &storedPassword,
                                        QString *error)
{
    const QString userName = entry.userName.trimmed();
    // Repeated here because this method can be called directly with a password hashed beforehand.
    if (userName.isEmpty() || FindMember(userName))
        return MemberSave::NothingDone;
    const std::optional<MemberNumbers> numbers = readNumbers(entry, error);
    if (!numbers)
        return MemberSave::Refused;
    // Without a valid ticket database the name is not compared with ticket numbers.
    if (m_tickets.isValid()) {
        const std::optional<bool> ticket
            = TicketTable::holds(m_tickets, TicketCode::normalized(userName), error);
        // If the tickets can't be read, the member isn't added, as the name might belong to one.
        if (!ticket)
            return MemberSave::Failed;
        if (*ticket) {
            if (error)
                *error = NAME_IS_A_TICKET;
            return MemberSave::Refused;
        }
    }
    const MemberRecord row{userName, storedPassword, numbers->timeLeft, numbers->initialTime};
    if (!MemberTable::insert(m_account, row, error))
        return MemberSave::Failed;
    logMinutes(row);
    reloadAt(userName);
    return MemberSave::Written;
}

MemberSave MembersView::updateMember(const MemberEntry &entry, QString *error)
{
    if (!FindMember(entry.userName))
        return MemberSave::NothingDone;
    const std::optional<MemberNumbers> numbers = readNumbers(entry, error);
    if (!numbers)
        return MemberSave::Refused;
    // A copy, because reloadAt replaces the rows that current() points into, and its name is still
    // needed then.
    const MemberRecord was = *current();
    MemberRecord now = was;
    // A blank password box keeps the stored password, so changing the minutes doesn't require
    // typing it again.
    if (!entry.password.trimmed().isEmpty()) {
        const auto password = MemberTable::storedPassword(entry.password);
        if (!password)
            return failed(error, QStringLiteral("the password could not be hashed"));
        now.password = *password;
    }
    now.timeLeft = numbers->timeLeft;
    now.initialTime = numbers->initialTime;
    if (!MemberTable::update(m_account, was, now, error))
        return MemberSave::Failed;
    // Compared as numbers, so a stored text "60" and a typed 60 count as unchanged and nothing is
    // logged.
    if (now.timeLeft.toDouble() != was.timeLeft.toDouble()
        || now.initialTime.toDouble() != was.initialTime.toDouble())
        logMinutes(now);
    // Uses the stored spelling of the name, which an update never changes.
    reloadAt(was.userName);
    return MemberSave::Written;
}

void MembersView::reloadAt(const QString &userName)
{
    QString error;
    // The row is already written at this point, so a failed reload is only logged and the save
    // still counts as written.
    if (!reload(&error))
        qCWarning(lcPeople) << "members cannot be read:" << error;
    FindMember(userName);
}

int MembersView::rowCount(const QModelIndex &parent) const
{
    // A flat list: items have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant MembersView::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_rows.at(index.row()).userName;
}

void MembersView::logMinutes(const MemberRecord &member)
{
    // The log is optional; without one the save goes ahead unlogged.
    if (!m_log)
        return;
    m_log->LogWindow(QStringLiteral("Member minutes -> %1: Timeleft %2, Initial Time %3")
                         .arg(member.userName,
                              minutesText(member.timeLeft.toDouble()),
                              minutesText(member.initialTime.toDouble())));
}

} // namespace kuv
