#pragma once

#include <QString>

namespace kuvclient {

// What the member's login, request and logout read from the lock screen and show on it: the
// member boxes `txtUsername` and `txtPassword`, the server address box `txtServerIp`, the
// request box `txtRequest` with its button `cmdRequest` and label `lblRequest`, and message
// boxes. The lock screen window gives it; tests give a fake.
class MemberLoginView
{
public:
    virtual ~MemberLoginView() = default;

    virtual QString memberUserName() const = 0;
    virtual QString memberPassword() const = 0;
    virtual QString serverAddressText() const = 0;
    virtual QString requestText() const = 0;

    virtual void clearMemberUserName() = 0;
    virtual void clearMemberPassword() = 0;
    virtual void focusMemberUserName() = 0;
    virtual void focusRequest() = 0;
    virtual void setRequestEnabled(bool enabled) = 0;
    virtual void setRequestLabel(const QString &text) = 0;

    // A message box with an OK button; returns when it is closed.
    virtual void showMessage(const QString &text, const QString &title) = 0;
};

} // namespace kuvclient
