#include "server/console/frmpasswordconfirm.h"

#include "server/console/dialogtitle.h"
#include "server/people/passwordchange.h"

#include <QFormLayout>
#include <QLineEdit>

namespace kuv {

frmPasswordConfirm::frmPasswordConfirm(PasswordChange &change, const QString &firstEntry,
                                       QWidget *parent)
    : QDialog(parent)
    , m_change(change)
    , m_firstEntry(firstEntry)
{
    setObjectName(QStringLiteral("frmPasswordConfirm"));
    setWindowTitle(QStringLiteral("Confirm Password Change"));
    keepTitleWhole(*this);

    m_txtNewPassword = new QLineEdit(this);
    m_txtNewPassword->setObjectName(QStringLiteral("txtNewPassword"));
    m_txtNewPassword->setEchoMode(QLineEdit::Password);
    connect(m_txtNewPassword, &QLineEdit::returnPressed, this, &frmPasswordConfirm::confirm);

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("New Password :"), m_txtNewPassword);
}

void frmPasswordConfirm::confirm()
{
    // One confirmation at a time: the new password is being hashed off the event loop.
    if (!m_txtNewPassword->isEnabled())
        return;
    // Must come before the call below: the disabled field is what the guard above tests, and only
    // confirmed() enables it again.
    m_txtNewPassword->setEnabled(false);
    m_change.confirmOffTheEventLoop(m_firstEntry, m_txtNewPassword->text(), this,
                                    [this](PasswordChangeOutcome outcome) { confirmed(outcome); });
}

void frmPasswordConfirm::confirmed(PasswordChangeOutcome outcome)
{
    // Enabled before the outcome is handled, because a disabled field would not take the focus
    // that TryAgain gives it.
    m_txtNewPassword->setEnabled(true);
    switch (outcome) {
    case PasswordChangeOutcome::Changed:
        accept();
        break;
    case PasswordChangeOutcome::TryAgain:
        m_txtNewPassword->selectAll();
        m_txtNewPassword->setFocus();
        break;
    case PasswordChangeOutcome::Abandoned:
    case PasswordChangeOutcome::NotWritten:
        reject();
        break;
    }
}

} // namespace kuv
