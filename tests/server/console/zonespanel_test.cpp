// The "Zones" panel of the Administration tab: a zone added with its rate, a station put
// into it and back into none, the controls that only the chief administrator may use, and
// today's income per zone in its report window.

#include "server/console/reportwindow.h"
#include "server/console/zonespanel.h"
#include "server/core/db/sqlrunner.h"
#include "server/stations/zones.h"
#include "support/consolefixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace kuv;
namespace {

class ZonesPanelTest : public ::testing::Test
{
protected:
    ZonesPanelTest()
    {
        EXPECT_TRUE(runStatement(f.cafe.db(), QStringLiteral("INSERT INTO PC (PCNO, IP) VALUES ('PC01', '127.0.0.5')")));
        panel.refresh();
    }

    template<typename Widget>
    Widget *find(const char *name) const
    {
        return panel.findChild<Widget *>(QLatin1String(name));
    }
    QString cell(int row, int column) const { return find<QTableWidget>("grdZones")->item(row, column)->text(); }

    ConsoleFixture f;
    ZonesPanel panel{f.context, nullptr};
};

TEST_F(ZonesPanelTest, AZoneIsAddedAndAStationPutIntoItAndOut)
{
    find<QLineEdit>("txtZoneName")->setText(QStringLiteral("VIP"));
    find<QLineEdit>("txtZoneRate")->setText(QStringLiteral("abc"));
    panel.addZone();
    EXPECT_TRUE(Zones::list(f.cafe.db())->isEmpty());
    find<QLineEdit>("txtZoneRate")->setText(QStringLiteral("90"));
    panel.addZone();
    ASSERT_EQ(find<QTableWidget>("grdZones")->rowCount(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("90.00"));

    find<QComboBox>("cboZoneStation")->setCurrentText(QStringLiteral("PC01"));
    find<QComboBox>("cboZone")->setCurrentText(QStringLiteral("VIP"));
    panel.placeStation();
    EXPECT_EQ(cell(0, 2), QStringLiteral("PC01"));
    find<QComboBox>("cboZone")->setCurrentIndex(0);
    panel.placeStation();
    EXPECT_EQ(cell(0, 2), QString());

    panel.viewIncome();
    ASSERT_NE(panel.reportWindow(), nullptr);
    EXPECT_TRUE(panel.reportWindow()->text().contains(QStringLiteral("VIP"))) << panel.reportWindow()->text().toStdString();
}

TEST_F(ZonesPanelTest, OnlyTheChiefAddsZonesAndPlacesStations)
{
    for (const auto &[rank, enabled] : {std::pair{AdminRank::Other, false}, {AdminRank::Chief, true}}) {
        panel.applyRights(ConsoleRights(rank), InventoryUse::None);
        for (const char *control : {"cmdAddZone", "cmdPutInZone"})
            EXPECT_EQ(find<QPushButton>(control)->isEnabled(), enabled) << control;
        EXPECT_TRUE(find<QPushButton>("cmdWakeZone")->isEnabled());
    }
}

} // namespace
