#pragma once

#include "server/people/memberrecord.h"

#include <QAbstractListModel>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kuv {

// What the "Account Records" panel's boxes hold when New or Update is pressed.
class ActivityLog;

struct MemberEntry {
    QString userName;    // the member box, as typed
    QString password;    // blank on Update: the stored password stays as it is
    QString timeLeft;    // a number of minutes; empty counts as 0
    QString initialTime; // likewise
};

enum class MemberSave {
    Written,
    NothingDone, // New for an existing member, Update for none, or New without a name
    Failed,      // the database refused; nothing changed
    Refused,     // a box held text that is not a number; *error tells the operator why
};

// The member list: the MEMBERS rows of the account database as the member box lists them
// (USERNAME, sorted), and the row the panel edits. Passwords are never offered for display.
class MembersView : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit MembersView(const QSqlDatabase &account, QObject *parent = nullptr);

    // Re-reads MEMBERS; no row is current afterwards. False with *error set when the table
    // cannot be read; the list is then empty.
    bool reload(QString *error = nullptr);

    // A new member's minutes, and a member's changed minutes, are logged here.
    void setLog(ActivityLog *log) { m_log = log; }

    // The café database whose tickets a new member's name must not equal (a ticket's number
    // logs in as a user name); without it no name is checked.
    void setTicketsDatabase(const QSqlDatabase &cafe) { m_tickets = cafe; }

    const QList<MemberRecord> &rows() const { return m_rows; }

    // FindMember: true when a row's USERNAME, trimmed and in lower case, equals `userName`
    // trimmed and in lower case; that row becomes current. A blank name or an empty list
    // finds nobody. An unsuccessful search leaves no row current but never stops a later
    // search from finding a member.
    bool FindMember(const QString &userName);
    // -1 when no row is current.
    int currentRow() const { return m_currentRow; }
    const MemberRecord *current() const;

    // New: adds the member, unless the name is blank or already a member; a name that is a
    // ticket's number, in any case, is refused. The name is stored trimmed, the password as a hash, the two numbers as typed; a box that is not
    // a number refuses the whole entry.
    MemberSave addMember(const MemberEntry &entry, QString *error = nullptr);
    // The same with the password already stored as `storedPassword` (hashed off the event
    // loop); entry.password is not read.
    MemberSave addHashedMember(const MemberEntry &entry, const QVariant &storedPassword,
                               QString *error = nullptr);

    // Update: sets the password (unless the box is blank) and the two numbers of the member
    // named in the entry; nothing when the name is not a member.
    MemberSave updateMember(const MemberEntry &entry, QString *error = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // Re-reads the table and makes the member named `userName` current again.
    void reloadAt(const QString &userName);
    void logMinutes(const MemberRecord &member);

    QSqlDatabase m_account;
    QSqlDatabase m_tickets;
    ActivityLog *m_log = nullptr;
    QList<MemberRecord> m_rows;
    int m_currentRow = -1;
};

} // namespace kuv
