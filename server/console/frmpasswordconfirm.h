#pragma once

#include "server/people/passwordchange.h"

#include <QDialog>
#include <QString>

class QLineEdit;

namespace kuv {

// The confirmation of a password change: the new password typed a second time. Enter
// stores it when both entries agree; otherwise the operator chooses to try again (the
// window stays) or to give up (it closes, nothing written). The new password is hashed off
// the event loop; the window closes once it is stored.
class frmPasswordConfirm : public QDialog
{
    Q_OBJECT
public:
    frmPasswordConfirm(PasswordChange &change, const QString &firstEntry,
                       QWidget *parent = nullptr);

private:
    void confirm();
    void confirmed(PasswordChangeOutcome outcome);

    PasswordChange &m_change;
    QString m_firstEntry;
    QLineEdit *m_txtNewPassword = nullptr;
};

} // namespace kuv
