// The address the listeners and the command socket are bound to.

#include "server/comms/listeneraddress.h"

#include <QNetworkInterface>

#include <gtest/gtest.h>

using namespace kuv;

using namespace Qt::StringLiterals;

TEST(ListenerAddress, ANumericSettingIsUsedAsItStands)
{
    const std::pair<QString, QString> cases[] = {
        {u"127.0.0.9"_s, u"127.0.0.9"_s},
        {u"  127.0.0.9 "_s, u"127.0.0.9"_s},
        {u"::1"_s, u"::1"_s},
    };
    for (const auto &[setting, expected] : cases)
        EXPECT_EQ(listenerAddress(setting), QHostAddress(expected)) << setting.toStdString();
}

// Without a numeric setting: one of the machine's own IPv4 addresses, and a name is never
// looked up.
TEST(ListenerAddress, WithoutANumericSettingTheMachinesPrimaryAddress)
{
    const QHostAddress primary = listenerAddress(QString());
    EXPECT_EQ(primary.protocol(), QAbstractSocket::IPv4Protocol);
    EXPECT_TRUE(QNetworkInterface::allAddresses().contains(primary)) << primary.toString().toStdString();
    for (const QString &setting : {u"   "_s, u"server.cafe"_s, u"localhost"_s})
        EXPECT_EQ(listenerAddress(setting), primary) << setting.toStdString();
}
