/*
 * Finds, adds and updates prepaid members through one editable name box. Typing or picking a name
 * runs showMember, which fills the other boxes for a known member and switches between New and
 * Update. Both saves collect the boxes with entry() and leave the writing to MembersView, whose
 * result decides what is shown next. That view is also the box's list model, so work that may
 * reset it runs inside keepingTypedName.
 */
#include "server/console/memberspanel.h"

#include "common/numbertext.h"
#include "common/val.h"
#include "server/people/membercredit.h"
#include "server/people/membersview.h"
#include "server/people/peoplelog.h"
#include "server/core/prompter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>

namespace kuv {

namespace {

// The member box re-reads the members whenever its list is opened, so a member added at
// another console or by the upgrade tool shows up.
class MemberBox : public QComboBox
{
public:
    MemberBox(std::function<void()> beforePopup, QWidget *parent)
        : QComboBox(parent)
        , m_beforePopup(std::move(beforePopup))
    {
    }

    void showPopup() override
    {
        // Has to run before the base call, so that the list opens with the fresh rows.
        m_beforePopup();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforePopup;
};

// Minutes as the boxes show them; nothing for a member without a value.
QString storedMinutesText(const QVariant &stored)
{
    // An empty box keeps a missing value apart from a stored 0.
    if (stored.isNull())
        return QString();
    return minutesText(Val(stored.toString()));
}

QLineEdit *addBox(QFormLayout *form, const QString &label, const QString &objectName)
{
    // The form must already belong to a widget's layout, or parentWidget() is null and the box is
    // created without a parent.
    auto *box = new QLineEdit(form->parentWidget());
    box->setObjectName(objectName);
    form->addRow(label, box);
    return box;
}

QPushButton *addButton(QHBoxLayout *row, const QString &caption, const QString &objectName)
{
    auto *button = new QPushButton(caption, row->parentWidget());
    button->setObjectName(objectName);
    row->addWidget(button);
    return button;
}

} // namespace

MembersPanel::MembersPanel(MembersView &view, Prompter &prompter, QWidget *parent)
    : QGroupBox(TITLE, parent)
    , m_view(view)
    , m_prompter(prompter)
{
    setObjectName(OBJECT_NAME);
    buildControls();
    // Connected after buildControls, so that setting up the box does not run showMember.
    connect(m_memberBox, &QComboBox::editTextChanged, this, &MembersPanel::showMember);
    connect(m_new, &QPushButton::clicked, this, &MembersPanel::addMember);
    connect(m_update, &QPushButton::clicked, this, &MembersPanel::updateMember);
    // Nothing to add or update until a name is typed or picked.
    m_new->setEnabled(false);
    m_update->setEnabled(false);
    reloadMembers();
}

void MembersPanel::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("KUV Prepaid System"), this);
    heading->setObjectName(QStringLiteral("lblPrepaidHeading"));
    layout->addWidget(heading);

    auto *form = new QFormLayout;
    // Added before it has rows, because addBox takes the parent for its boxes from this layout.
    layout->addLayout(form);
    m_memberBox = new MemberBox([this] { reloadMembers(); }, this);
    m_memberBox->setObjectName(QStringLiteral("DataComboMember"));
    m_memberBox->setEditable(true);
    // Enter in the box must not add the typed text to the list; new members come through the New
    // button.
    m_memberBox->setInsertPolicy(QComboBox::NoInsert);
    // The panel does not own the view; it must outlive the box that shows it.
    m_memberBox->setModel(&m_view);
    form->addRow(QStringLiteral("Username :"), m_memberBox);
    m_password = addBox(form, QStringLiteral("Password :"), QStringLiteral("txtMemberPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setToolTip(QStringLiteral("Leave empty to keep the member's password"));
    m_timeLeft = addBox(form, QStringLiteral("Timeleft :"), QStringLiteral("txtMemberTimeLeft"));
    m_initialTime = addBox(form, QStringLiteral("Initial Time :"),
                           QStringLiteral("txtMemberInitialTime"));
    m_owed = new QLabel(this);
    m_owed->setObjectName(QStringLiteral("lblOwedMinutes"));
    form->addRow(QString(), m_owed);

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    m_new = addButton(buttons, QStringLiteral("&New"), QStringLiteral("cmdNewMember"));
    m_update = addButton(buttons, QStringLiteral("&Update"), QStringLiteral("cmdUpdateMember"));
}

// Runs on each reported change of the name text. A known name fills the boxes and enables Update.
// An unknown one enables New and clears the owed label, but leaves password and times as they are,
// so they can be used for the new member. A blank name that matches nobody changes nothing.
void MembersPanel::showMember(const QString &userName)
{
    if (m_view.FindMember(userName)) {
        const MemberRecord &member = *m_view.current();
        // A password typed for the previous name must not be saved with this member.
        m_password->clear();
        m_timeLeft->setText(storedMinutesText(member.timeLeft));
        m_initialTime->setText(storedMinutesText(member.initialTime));
        showOwedMinutes(member);
        setButtons(true);
    } else if (!userName.trimmed().isEmpty()) {
        m_owed->clear();
        setButtons(false);
    }
}

// A member who ran into credit sees the debt as owed minutes beside the negative Timeleft.
void MembersPanel::showOwedMinutes(const MemberRecord &member)
{
    const std::optional<double> owed = MemberCredit::owedMinutes(
        Val(member.initialTime.toString()), Val(member.timeLeft.toString()));
    // The 'g' format drops trailing zeros: 90 minutes show as 90 and 12.5 as 12.5. Without owed
    // minutes the label is emptied.
    m_owed->setText(owed ? OWED_PREFIX + QString::number(*owed, 'g', 15) : QString());
}

// A name is either new or known, so exactly one of the two buttons is enabled after this.
void MembersPanel::setButtons(bool memberFound)
{
    m_new->setEnabled(!memberFound);
    m_update->setEnabled(memberFound);
}

// Reads the members again without refilling the time boxes, so values the operator has not saved
// yet stay. A failed read is logged and the panel goes on.
void MembersPanel::reloadMembers()
{
    keepingTypedName([this] {
        QString error;
        if (!m_view.reload(&error))
            qCWarning(lcPeople) << "members cannot be read:" << error;
    });
    // The blocked signals kept showMember from running, so the view is pointed at the typed name
    // again here.
    m_view.FindMember(m_memberBox->currentText());
}

// Re-reading the member list resets the box's list; what the operator typed stays, and no
// text change is reported for it.
void MembersPanel::keepingTypedName(const std::function<void()> &work)
{
    const QString typed = m_memberBox->currentText();
    // Holds back editTextChanged until the end of the function; otherwise the reset would run
    // showMember and overwrite what was typed in the other boxes.
    const QSignalBlocker blocker(m_memberBox);
    work();
    // The order matters: dropping the current index empties the edit text, so the typed name is
    // put back afterwards.
    m_memberBox->setCurrentIndex(-1);
    m_memberBox->setEditText(typed);
}

MemberEntry MembersPanel::entry() const
{
    return {m_memberBox->currentText(), m_password->text(), m_timeLeft->text(),
            m_initialTime->text()};
}

// Refused brings a message, Failed a line in the log, and NothingDone neither. In all three cases
// the boxes stay as they are.
void MembersPanel::addMember()
{
    MemberSave saved = MemberSave::NothingDone;
    QString error;
    // entry() is evaluated before the view's addMember runs, so it holds the typed name even if
    // the save resets the list.
    keepingTypedName([&] { saved = m_view.addMember(entry(), &error); });
    if (saved == MemberSave::Failed)
        qCWarning(lcPeople) << "member not added:" << error;
    tellRefusal(saved, error);
    // No text change was reported during the save, so this is called directly. It shows the values
    // of the member just added and moves the buttons from New to Update.
    if (saved == MemberSave::Written)
        showMember(m_memberBox->currentText());
}

void MembersPanel::updateMember()
{
    MemberSave saved = MemberSave::NothingDone;
    QString error;
    keepingTypedName([&] { saved = m_view.updateMember(entry(), &error); });
    if (saved == MemberSave::Failed)
        qCWarning(lcPeople) << "member not updated:" << error;
    tellRefusal(saved, error);
    if (saved == MemberSave::Written) {
        // An empty password box means that the stored one is kept, so a further Update does not
        // send this password again.
        m_password->clear();
        // The debt depends on the times just saved, so it is worked out again from the view's
        // current record, if there is one.
        if (const MemberRecord *member = m_view.current())
            showOwedMinutes(*member);
        setButtons(true);
    }
}

// The boxes keep what was typed, so the operator can mend it.
void MembersPanel::tellRefusal(MemberSave saved, const QString &why)
{
    if (saved == MemberSave::Refused)
        m_prompter.tell(why, TITLE, Prompter::Icon::Exclamation);
}

// The frame is the chief administrator's alone.
void MembersPanel::applyRights(const ConsoleRights &rights, InventoryUse)
{
    // Disabling the group box also disables the boxes and buttons inside it.
    setEnabled(rights.isChief());
}

void MembersPanel::tabEntered()
{
    // Entering the tab starts without a chosen member: first the picked row is dropped, then the
    // text.
    m_memberBox->setCurrentIndex(-1);
    m_memberBox->setEditText(QString());
}

} // namespace kuv
