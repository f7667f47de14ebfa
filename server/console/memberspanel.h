#pragma once

#include "server/console/consolepanel.h"

#include <QGroupBox>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kuv {

struct MemberEntry;
struct MemberRecord;
enum class MemberSave;
class MembersView;
class Prompter;

// The "Account Records" frame (fraAccountRecords, heading "KUV Prepaid System"): the member
// box DataComboMember lists the members and takes a typed name; the Password, Timeleft and
// Initial Time boxes and the New and Update buttons create and edit a member. Whether the
// frame is enabled is the login's business (ConsoleRights).
//
// A stored password is never shown: picking a member empties the Password box, and Update
// with an empty Password box leaves the member's password as it is.
class MembersPanel : public QGroupBox, public ConsolePanel
{
    Q_OBJECT
public:
    void applyRights(const ConsoleRights &rights, InventoryUse inventory) override;
    void tabEntered() override;
    static inline const QString OBJECT_NAME = QStringLiteral("fraAccountRecords");
    static inline const QString TITLE = QStringLiteral("Account Records");
    // Shown in `lblOwedMinutes` before the minutes a member owes.
    static inline const QString OWED_PREFIX = QStringLiteral("Owed Minutes : ");

    // `prompter` tells the operator why an entry was refused.
    MembersPanel(MembersView &view, Prompter &prompter, QWidget *parent = nullptr);

public Q_SLOTS:
    // The member box's text changed: a member fills the boxes and may be updated; any other
    // non-blank name may be added.
    void showMember(const QString &userName);
    // The member box was opened: the list is read again from the database.
    void reloadMembers();
    void addMember();
    void updateMember();

private:
    void buildControls();
    void setButtons(bool memberFound);
    void showOwedMinutes(const MemberRecord &member);
    void keepingTypedName(const std::function<void()> &work);
    MemberEntry entry() const;

    void tellRefusal(MemberSave saved, const QString &why);

    MembersView &m_view;
    Prompter &m_prompter;
    QComboBox *m_memberBox = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_timeLeft = nullptr;
    QLineEdit *m_initialTime = nullptr;
    QLabel *m_owed = nullptr;
    QPushButton *m_new = nullptr;
    QPushButton *m_update = nullptr;
};

} // namespace kuv
