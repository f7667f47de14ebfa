// The rate selection: what it offers, how a rate is picked (double click or Enter), and the
// tick, which is off while the dialog is open and on again however it closes.

#include "server/console/frmrates.h"
#include "server/stations/ratesmodel.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace kuv;
namespace {

class RateSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.exec(QStringLiteral("INSERT INTO RATES (DESCRIPT, RATE) VALUES "
                              "('Regular', 20), ('Night', 15.5), ('Regular', 25)"));
        open();
    }

    // The dialog for a station in use at 30 an hour, the tick running until it opens.
    void open()
    {
        station = f.addStationInUse(QStringLiteral("PC1"), 30, {{PcColumn::RATEPERHOUR, 30}});
        f.tick.switchOn();
        dialog = std::make_unique<frmRates>(f.operations, f.cafe.db(), f.tick, station);
        dialog->open();
    }

    QTableView *grid() const
    {
        auto *found = dialog->findChild<QTableView *>(QStringLiteral("DataGridRates"));
        EXPECT_NE(found, nullptr);
        return found;
    }

    double stationRate() const
    {
        return f.station(station)[QStringLiteral("RATEPERHOUR")].toDouble();
    }

    StationFixture f;
    qint64 station = 0;
    std::unique_ptr<frmRates> dialog;
};

TEST_F(RateSelectionTest, OffersEveryNamedRateUnderItsCaptionAndLabels)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rates"));
    QStringList labels;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("Select Rates to charge.")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Double click or press Enter to select.")));

    const QAbstractItemModel *rates = grid()->model();
    EXPECT_EQ(rates->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Description"));
    EXPECT_EQ(rates->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Rates"));
    ASSERT_EQ(rates->rowCount(), 3);
    const char *expected[][2] = {{"Regular", "20.00"}, {"Night", "15.50"}, {"Regular", "25.00"}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(rates->index(row, 0).data().toString(), QLatin1String(expected[row][0]));
        EXPECT_EQ(rates->index(row, 1).data().toString(), QLatin1String(expected[row][1]));
        EXPECT_FALSE(rates->flags(rates->index(row, 1)).testFlag(Qt::ItemIsEditable));
    }
    EXPECT_FALSE(f.tick.isOn());
}

TEST_F(RateSelectionTest, EnterOrDoubleClickGivesTheStationTheRateOfThatLine)
{
    const std::function<void()> gestures[] = {
        [this] {
            grid()->setCurrentIndex(grid()->model()->index(2, 0));
            QTest::keyClick(grid(), Qt::Key_Return);
        },
        [this] {
            const QRect cell = grid()->visualRect(grid()->model()->index(2, 1));
            // As the window system delivers it: a click, then the double click.
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        },
    };
    for (const auto &gesture : gestures) {
        SCOPED_TRACE(&gesture == &gestures[0] ? "Enter" : "double click");
        open();
        gesture();
        // The second "Regular" line: its rate is copied, not looked up by its name.
        EXPECT_DOUBLE_EQ(stationRate(), 25);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(f.tick.isOn());
    }
}

TEST_F(RateSelectionTest, ClosingWithoutAChoiceKeepsTheRateAndSwitchesTheTickOn)
{
    const std::function<void()> closings[] = {
        [this] { dialog->close(); }, // the window button
        [this] { QTest::keyClick(grid(), Qt::Key_Escape); },
    };
    for (const auto &closing : closings) {
        SCOPED_TRACE(&closing == &closings[0] ? "window button" : "Escape");
        open();
        EXPECT_FALSE(f.tick.isOn());
        closing();
        EXPECT_DOUBLE_EQ(stationRate(), 30);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(f.tick.isOn());
    }
}

} // namespace
