/*
 * Joins the lock screen's window to the member's requests: clicks on the form go straight to
 * MemberLogin's slots, and what MemberLogin reads or shows comes back through this object to the
 * form. It owns the login and its connection, and keeps no copy of the form's contents, so each
 * read gives what the boxes hold at that moment.
 */
#include "client/memberloginform.h"

#include "client/form1.h"
#include "client/lockscreen.h"
#include "client/memberlogin.h"
#include "client/memberloginconnection.h"

#include <QLineEdit>

namespace kuvclient {

// The login keeps references to this object and to the connection, so the connection has to exist
// first and both must outlive its use of them.
MemberLoginForm::MemberLoginForm(Form1 &form, LockScreen &lockScreen, const QHostAddress &bindAddress,
                                 const std::optional<QHostAddress> &server, QObject *parent)
    : QObject(parent)
    , m_form(form)
    , m_connection(std::make_unique<MemberLoginConnection>(bindAddress))
    , m_login(std::make_unique<MemberLogin>(*this, lockScreen, lockScreen.watchdogTimer(),
                                            *m_connection, server))
{
    connect(&m_form, &Form1::loginClicked, m_login.get(), &MemberLogin::Login);
    connect(&m_form, &Form1::requestClicked, m_login.get(), &MemberLogin::SendRequest);
    connect(&m_form, &Form1::memberLogoutTriggered, m_login.get(), &MemberLogin::MemberLogout);
    connect(m_login.get(), &MemberLogin::memberUsageStarted, &lockScreen, &LockScreen::offerMemberLogout);
}

// Defined here because destroying the owned objects needs their full types, which this file
// includes.
MemberLoginForm::~MemberLoginForm() = default;

QString MemberLoginForm::memberUserName() const
{
    return m_form.memberUserName();
}

QString MemberLoginForm::memberPassword() const
{
    return m_form.memberPassword();
}

QString MemberLoginForm::serverAddressText() const
{
    return m_form.serverAddressText();
}

QString MemberLoginForm::requestText() const
{
    return m_form.requestText();
}

void MemberLoginForm::clearMemberUserName()
{
    m_form.clearMemberUserName();
}

void MemberLoginForm::clearMemberPassword()
{
    // The box is found by its object name; without a match nothing is cleared.
    if (auto *box = m_form.findChild<QLineEdit *>(QStringLiteral("txtPassword")))
        box->clear();
}

void MemberLoginForm::focusMemberUserName()
{
    focus("txtUsername");
}

void MemberLoginForm::focusRequest()
{
    focus("txtRequest");
}

// The name must equal the box's object name exactly, or the focus stays where it is.
void MemberLoginForm::focus(const char *objectName)
{
    if (auto *box = m_form.findChild<QLineEdit *>(QString::fromLatin1(objectName)))
        box->setFocus();
}

void MemberLoginForm::setRequestEnabled(bool enabled)
{
    m_form.setRequestEnabled(enabled);
}

void MemberLoginForm::setRequestLabel(const QString &text)
{
    m_form.setRequestLabel(text);
}

void MemberLoginForm::showMessage(const QString &text, const QString &title)
{
    m_form.showMessage(text, title);
}

} // namespace kuvclient
