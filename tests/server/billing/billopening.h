#pragma once

// Opening a station's bill in the console as an operator does: the station chosen in the
// station grid, then the Billing tab entered.

#include "server/console/billingtab.h"
#include "server/console/frmmain.h"
#include "server/console/clientlogintab.h"
#include "server/stations/stationgridmodel.h"

#include <QTabWidget>

#include <gtest/gtest.h>

inline void openBillOf(kuv::frmMain &console, const kuv::BillingTab &billing, qint64 stationId)
{
    kuv::StationGridModel &stations = console.clientLoginTab()->stations();
    ASSERT_TRUE(stations.refresh());
    for (int row = 0; row < stations.rowCount(); ++row) {
        if (stations.rows().at(row).id == stationId)
            stations.setCurrentRow(row);
    }
    ASSERT_EQ(billing.selectedStation(), stationId);
    auto *tabs = console.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(int(kuv::ConsoleTab::ClientLogin));
    tabs->setCurrentIndex(int(kuv::ConsoleTab::Billing));
}
