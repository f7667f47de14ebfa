#pragma once

#include "systemcontrol.h"

#include <functional>

namespace kuvclient {

// Writes each power, name and clock action as one line instead of doing it
// (`client --dry-run`, demonstrations and whole-program tests):
//
//     dry-run: power off
//     dry-run: reboot
//     dry-run: host name "PC-07"
//     dry-run: date 2024-03-01
//     dry-run: time 17:30:00
class DryRunControl : public SystemControl
{
public:
    using LineWriter = std::function<void(const QString &line)>;

    // Lines go to standard error unless another writer is given.
    explicit DryRunControl(LineWriter writer = {});

    void powerOff() override;
    void reboot() override;
    QString hostName() override;
    void setHostName(const QString &name) override;
    void setDate(const QDate &date) override;
    void setTime(const QTime &time) override;

private:
    void write(const QString &action);

    LineWriter m_writer;
    QString m_hostName;
};

} // namespace kuvclient
