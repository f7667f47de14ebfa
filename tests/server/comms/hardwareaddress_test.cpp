// A station's hardware address as typed or learnt, the magic packet made of it, and the
// kernel's neighbour table it is learnt from.

#include "server/comms/hardwareaddress.h"
#include "server/comms/neighbourtable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kuv;

namespace {

// Every accepted spelling ends as lower-case pairs joined by colons, so one address has one text.
// Mixed separators, a sign in place of a digit, and the all-zero and broadcast addresses are
// refused.
TEST(HardwareAddress, IsReadInItsUsualFormsOnly)
{
    const struct {
        const char *typed;
        const char *kept; // nullptr: refused
    } cases[] = {
        {"00:1A:2b:3C:4d:5E", "00:1a:2b:3c:4d:5e"},
        {"00-1a-2b-3c-4d-5e", "00:1a:2b:3c:4d:5e"},
        {"001a2b3c4d5e", "00:1a:2b:3c:4d:5e"},
        {"  00:1a:2b:3c:4d:5e ", "00:1a:2b:3c:4d:5e"},
        {"00:1a:2b:3c:4d", nullptr},
        {"00:1a:2b:3c:4d:5e:6f", nullptr},
        {"00:1a-2b:3c:4d:5e", nullptr},
        {"00;1a;2b;3c;4d;5e", nullptr},
        {"0g:1a:2b:3c:4d:5e", nullptr},
        {"+0:1a:2b:3c:4d:5e", nullptr},
        {"00:00:00:00:00:00", nullptr},
        {"ff:ff:ff:ff:ff:ff", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<HardwareAddress> address = HardwareAddress::parse(QString::fromLatin1(c.typed));
        EXPECT_EQ(address.has_value(), c.kept != nullptr);
        // Guards the dereference when parse and the table disagree; the line above has already
        // reported that.
        if (address && c.kept)
            EXPECT_EQ(address->text(), QLatin1String(c.kept));
    }
}

TEST(HardwareAddress, TheMagicPacketIsSixFFsAndTheAddressSixteenTimes)
{
    const QByteArray packet = HardwareAddress::parse(u"00:1a:2b:3c:4d:5e")->magicPacket();
    // 6 + 16 * 6 = 102. A wrong size stops the test before the slices below are compared; the last
    // one starts at byte 96.
    ASSERT_EQ(packet.size(), 102);
    EXPECT_EQ(packet.left(6), QByteArray(6, char(0xFF)));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(packet.mid(6 + 6 * i, 6), QByteArray::fromHex("001a2b3c4d5e")) << i;
}

TEST(NeighbourTable, GivesTheCompleteEntryOfAnAddress)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("arp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("IP address       HW type     Flags       HW address            Mask     Device\n"
               "192.168.1.21     0x1         0x2         00:1a:2b:3c:4d:5e     *        eth0\n"
               "192.168.1.22     0x1         0x0         00:00:00:00:00:00     *        eth0\n"
               "192.168.1.210    0x1         0x2         00:1a:2b:3c:4d:99     *        eth0\n");
    // Closing flushes the buffered rows to disk, where the table reads them by path.
    file.close();
    const NeighbourTable table(path);
    EXPECT_EQ(table.addressOf(QStringLiteral("192.168.1.21"))->text(), QStringLiteral("00:1a:2b:3c:4d:5e"));
    EXPECT_FALSE(table.addressOf(QStringLiteral("192.168.1.22"))) << "incomplete entry";
    EXPECT_FALSE(table.addressOf(QStringLiteral("192.168.1.2"))) << "no entry";
    // A table file that does not exist gives no address, just as an unlisted station does.
    EXPECT_FALSE(NeighbourTable(dir.filePath(QStringLiteral("none"))).addressOf(QStringLiteral("192.168.1.21")));
}

} // namespace
