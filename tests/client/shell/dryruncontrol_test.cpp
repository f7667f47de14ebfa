#include "client/shell/dryruncontrol.h"

#include <gtest/gtest.h>

#include <QSysInfo>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

TEST(DryRunControl, WritesEachActionAsOneLineInsteadOfDoingIt)
{
    QStringList lines;
    DryRunControl control([&](const QString &line) { lines += line; });
    // Until a name is set, the machine's real host name is reported.
    EXPECT_EQ(control.hostName(), QSysInfo::machineHostName());
    control.powerOff();
    control.reboot();
    control.setHostName(u"PC-07"_s);
    control.setDate(QDate(2027, 3, 1));
    control.setTime(QTime(17, 30, 5));
    EXPECT_EQ(lines, (QStringList{u"dry-run: power off"_s, u"dry-run: reboot"_s,
                                  u"dry-run: host name \"PC-07\""_s, u"dry-run: date 2027-03-01"_s,
                                  u"dry-run: time 17:30:05"_s}));
    // What a real rename would show after the restart.
    EXPECT_EQ(control.hostName(), u"PC-07"_s);
}

} // namespace
