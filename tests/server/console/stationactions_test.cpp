// The Client Login tab's station actions: the quick-access menu's "Quick Bill", "Pause " and
// "Ping", "&New Client", "&Quick Start" and the transfer target list with "&Transfer", each on
// the grid's selected station, offscreen.

#include "server/console/frmquickbill.h"
#include "server/comms/clientchannel.h"
#include "server/console/clientlogintab.h"
#include "server/console/stationactions.h"
#include "server/console/stationgrid.h"
#include "server/stations/stationgridmodel.h"
#include "server/stations/stationstatus.h"
#include "server/console/transfertargetlist.h"
#include "support/icmpprobe.h"
#include "support/portoffset.h"
#include "support/stationfixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER_ADDRESS(u"127.0.0.1"_s);

class StationActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUdpSocket probe;
        ASSERT_TRUE(bindAsServerCommandPort(probe, SERVER_ADDRESS));
        probe.close();
        channel = std::make_unique<ClientChannel>(f.status);
        ASSERT_TRUE(channel->bind(SERVER_ADDRESS));
        tab = std::make_unique<ClientLoginTab>(f.context);
        tab->connectOperations(f.operations);
        tab->connectChannel(*channel);
        actions = new StationActions(*tab, f.context, f.operations);
        tab->resize(1000, 500);
        tab->show();
    }

    // A missing control is recorded as a failure and null is still returned, because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    template<typename T>
    T *control(const char *name) const
    {
        T *found = tab->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Gives null when the menu has no action of that name.
    QAction *menuItem(const char *name) const
    {
        return tab->quickAccessMenu()->findChild<QAction *>(QString::fromLatin1(name));
    }

    // Re-reads the grid and selects the station with key `id`.
    void select(qint64 id)
    {
        // Refreshing comes first because tests add stations through the fixture, and the row
        // numbers searched below must be those of the new list. If no row has the key, the
        // selection stays as the refresh left it.
        tab->refreshStations();
        const QList<PcRow> &rows = tab->stations().rows();
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row).id == id)
                tab->stations().setCurrentRow(row);
        }
    }
    // An empty text means that no station is selected.
    QString selectedPcNo() const
    {
        const std::optional<PcRow> station = tab->stations().currentStation();
        return station ? station->pcNo : QString();
    }

    StationFixture f;
    std::unique_ptr<ClientChannel> channel;
    std::unique_ptr<ClientLoginTab> tab;
    StationActions *actions = nullptr; // owned by the tab
};

TEST_F(StationActionsTest, QuickBillPauseAndPingAreOffered)
{
    // Disabled entries and separators are left out. The comparison below therefore fixes the order
    // of the usable entries and also fails if a further one becomes enabled.
    QStringList enabled;
    for (QAction *action : tab->quickAccessMenu()->actions()) {
        if (action->isEnabled() && !action->isSeparator())
            enabled.append(action->text());
    }
    EXPECT_EQ(enabled, (QStringList{u"Start"_s, u"Stop"_s, u"Quick Bill"_s, u"Pause "_s, u"Ping"_s}));
    ASSERT_NE(menuItem("mnuBill"), nullptr);
    EXPECT_EQ(menuItem("mnuBill")->text(), u"Quick Bill"_s);
}

TEST_F(StationActionsTest, PauseAndPingActOnTheSelectedStation)
{
    const qint64 running = f.addStationInUse(u"PC01"_s, 10, {{PcColumn::SETMIN, 60}, {PcColumn::REMAIN, 50}});
    const qint64 unnamed = f.addStation(u"PC02"_s, u"N/A"_s, {{PcColumn::STATUS, StationStatus::OPEN}});

    select(running);
    menuItem("mnuPause")->trigger();
    select(unnamed);
    menuItem("mnuPing")->trigger();
    // The ping ends in a later turn of the event loop; the grid shows its outcome then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.logMessages().size() == 2; }, 5000));

    EXPECT_EQ(f.station(running)[u"STATUS"_s].toString(), StationStatus::PAUSE);
    EXPECT_EQ(f.station(unnamed)[u"STATUS"_s].toString(), StationStatus::DEAD);
    EXPECT_EQ(StationGridModel::cellText(*tab->stations().currentStation(), StationGridModel::Status),
              StationStatus::DEAD);
    EXPECT_EQ(f.logMessages(),
              (QStringList{u"Pause -> PC01"_s, u"Pinging computer -> PC02 DEAD"_s}));
}

TEST_F(StationActionsTest, QuickBillOpensOnlyForMinutesUsedAndSet)
{
    // Minutes are set but none are used, which is not enough for a bill. The second station has
    // both, 30 used of 60.
    const qint64 fresh = f.addStationInUse(u"PC01"_s, 0, {{PcColumn::SETMIN, 60}, {PcColumn::USED, 0}});
    const qint64 used = f.addStationInUse(u"PC02"_s, 30, {{PcColumn::SETMIN, 60}, {PcColumn::USED, 30},
                                                          {PcColumn::RATEPERHOUR, 20}});
    select(fresh);
    menuItem("mnuBill")->trigger();
    EXPECT_EQ(actions->quickBill(), nullptr);

    // The tick is switched on first, so that the dialog can be seen to stop it on opening and to
    // start it again on closing.
    f.tick.switchOn();
    select(used);
    menuItem("mnuBill")->trigger();
    // trigger() has to return while the dialog is still open. A dialog run in a blocking loop
    // would keep the test from reaching these checks.
    ASSERT_NE(actions->quickBill(), nullptr);
    EXPECT_TRUE(actions->quickBill()->isVisible());
    EXPECT_TRUE(actions->quickBill()->isModal());
    EXPECT_FALSE(f.tick.isOn());
    actions->quickBill()->reject();
    EXPECT_TRUE(f.tick.isOn());
}

TEST_F(StationActionsTest, NewClientSelectsThePlaceholderForAdmin)
{
    f.addStation(u"PC01"_s, u"127.0.0.91"_s);
    // The second station is selected, so finding "New Host" selected at the end means that the
    // selection has moved.
    select(f.addStation(u"PC02"_s, u"127.0.0.92"_s));
    QPushButton *add = control<QPushButton>("cmdAddHost");

    // For a user other than admin the click leaves the two rows as they are; the same click as
    // admin makes it three.
    f.session.userName = u"maria"_s;
    add->click();
    EXPECT_EQ(tab->stations().rowCount(), 2);

    f.session.userName = u"admin"_s;
    add->click();
    EXPECT_EQ(tab->stations().rowCount(), 3);
    EXPECT_EQ(selectedPcNo(), u"New Host"_s);
}

TEST_F(StationActionsTest, QuickStartSelectsTheStationItStartedOrNone)
{
    const qint64 busy = f.addStationInUse(u"PC01"_s, 5, {{PcColumn::SETMIN, 60}, {PcColumn::REMAIN, 55}});
    select(busy);
    QPushButton *quick = control<QPushButton>("cmdQuickStart");

    // With no idle station to start, the selection is dropped instead of staying on PC01.
    quick->click(); // the only station is in use
    EXPECT_TRUE(tab->stations().atEnd());

    // The check above needs no ICMP socket and has already run, so a skip loses just the second
    // half.
    if (!icmpSocketAvailable())
        GTEST_SKIP() << NO_ICMP_SOCKET;
    // The station is added without a refresh or a selection, so quick start has to find it and
    // select it by itself.
    const qint64 idle = f.addStation(u"PC02"_s, u"127.0.0.92"_s, {{PcColumn::SETMIN, 30}});
    quick->click();
    EXPECT_FALSE(f.station(idle)[u"START"_s].isNull());
    EXPECT_EQ(selectedPcNo(), u"PC02"_s);
}

TEST_F(StationActionsTest, TransferListOpensForAStationInUseAndTheButtonMovesTheUsage)
{
    const qint64 idleFirst = f.addStation(u"PC00"_s, u"127.0.0.90"_s, {{PcColumn::STATUS, StationStatus::STOP}});
    const qint64 running = f.addStationInUse(u"PC01"_s, 10, {{PcColumn::SETMIN, 60}, {PcColumn::REMAIN, 50}});
    const qint64 free = f.addStation(u"PC02"_s, u"127.0.0.92"_s, {{PcColumn::STATUS, StationStatus::STOP}});
    auto *targets = control<TransferTargetList>("lstboxAVAILPC");
    QPushButton *transfer = control<QPushButton>("cmdTransfer");

    select(idleFirst);
    targets->showPopup();
    EXPECT_EQ(targets->count(), 0); // not opened: the station has no usage
    EXPECT_FALSE(transfer->isEnabled());

    select(running);
    EXPECT_EQ(transfer->text(), u"PC01 To"_s);
    targets->showPopup();
    targets->hidePopup();
    EXPECT_TRUE(transfer->isEnabled());
    ASSERT_EQ(targets->count(), 2);
    targets->setCurrentIndex(targets->findText(u"PC02"_s));

    transfer->click();

    EXPECT_FALSE(f.station(free)[u"START"_s].isNull());
    EXPECT_TRUE(f.station(running)[u"START"_s].isNull());
    EXPECT_EQ(f.station(running)[u"STATUS"_s].toString(), StationStatus::OPEN);
    // The click is over with the rows moved: the target's START follows by the transfer's
    // timer, with the grid in the operator's hands meanwhile.
    EXPECT_EQ(f.sender.datagrams(), QList<QByteArray>{"LOCK"});
    EXPECT_TRUE(f.operations.busy(free));
    EXPECT_FALSE(transfer->isEnabled());
    EXPECT_TRUE(tab->grid()->isEnabled());
    EXPECT_EQ(selectedPcNo(), u"PC01"_s);
}

} // namespace
