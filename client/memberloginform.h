#pragma once

#include "client/memberloginview.h"

#include <QHostAddress>
#include <QObject>

#include <memory>
#include <optional>

namespace kuvclient {

class Form1;
class LockScreen;
class MemberLogin;
class MemberLoginConnection;

// The member's requests put onto the lock screen window: "Login", "Send Request" and the
// tray menu's "Member Logout" run MemberLogin, which reads and fills the window's boxes
// through this view. Requests are made from `bindAddress`, the station's own address.
class MemberLoginForm : public QObject, public MemberLoginView
{
    Q_OBJECT
public:
    MemberLoginConnection &connection() { return *m_connection; }
    // `server`: the station's server, where every request goes; unset: the address in the
    // server box.
    MemberLoginForm(Form1 &form, LockScreen &lockScreen, const QHostAddress &bindAddress,
                    const std::optional<QHostAddress> &server, QObject *parent = nullptr);
    ~MemberLoginForm() override;

    MemberLogin &memberLogin() { return *m_login; }

    // MemberLoginView
    QString memberUserName() const override;
    QString memberPassword() const override;
    QString serverAddressText() const override;
    QString requestText() const override;
    void clearMemberUserName() override;
    void clearMemberPassword() override;
    void focusMemberUserName() override;
    void focusRequest() override;
    void setRequestEnabled(bool enabled) override;
    void setRequestLabel(const QString &text) override;
    void showMessage(const QString &text, const QString &title) override;

private:
    void focus(const char *objectName);

    Form1 &m_form;
    std::unique_ptr<MemberLoginConnection> m_connection;
    std::unique_ptr<MemberLogin> m_login;
};

} // namespace kuvclient
