#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace kuvclient {

// Power, name and clock of the machine the station runs on.
class SystemControl
{
public:
    virtual ~SystemControl() = default;

    virtual void powerOff() = 0;
    virtual void reboot() = 0;
    virtual QString hostName() = 0;
    virtual void setHostName(const QString &name) = 0;
    virtual void setDate(const QDate &date) = 0;
    virtual void setTime(const QTime &time) = 0;
};

} // namespace kuvclient
