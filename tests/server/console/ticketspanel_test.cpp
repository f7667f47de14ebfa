// The "Tickets" panel of the Administration tab: a batch sold with its sheet, one CASH row per
// ticket under the administrator at the console, and nothing sold without a sheet or a price.

#include "server/core/db/sqlrunner.h"
#include "support/recordingprompter.h"
#include "server/tickets/ticketbatch.h"
#include "server/tickets/ticketsmodel.h"
#include "server/console/ticketspanel.h"
#include "support/consolefixture.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kuv;
namespace {

class TicketsPanelTest : public ::testing::Test
{
protected:
    // Fills in an order for 3 tickets of 90 minutes at 75 each. Tests change single inputs from
    // there.
    TicketsPanelTest()
    {
        f.session.userName = QStringLiteral("maria");
        // The callback reads the member at each call, so a test can change the path later without
        // setting it again.
        panel.setSheetPlace([this] { return sheet; });
        panel.findChild<QSpinBox *>(QStringLiteral("spnTicketCount"))->setValue(3);
        panel.findChild<QSpinBox *>(QStringLiteral("spnTicketMinutes"))->setValue(90);
        panel.findChild<QLineEdit *>(QStringLiteral("txtTicketPrice"))->setText(QStringLiteral("75"));
    }

    // Makes a batch as the button does and waits for it; false when none was begun.
    bool makeBatch()
    {
        QSignalSpy finished(&panel, &TicketsPanel::batchFinished);
        panel.makeTickets();
        return panel.busy() && finished.wait(20000);
    }

    // A failed query gives -1, which cannot be mistaken for an empty table's 0.
    qlonglong count(const char *sql)
    {
        auto query = runQuery(f.cafe.db(), QLatin1String(sql));
        return query && query->next() ? query->value(0).toLongLong() : -1;
    }

    ConsoleFixture f;
    QTemporaryDir dir;
    // Built from dir, so it must be declared after it.
    QString sheet = dir.filePath(QStringLiteral("tickets.pdf"));
    TicketsPanel panel{f.context};
};

TEST_F(TicketsPanelTest, ABatchIsSoldListedAndPrinted)
{
    ASSERT_TRUE(makeBatch());

    EXPECT_TRUE(f.prompter.messages().isEmpty());
    EXPECT_GT(QFileInfo(sheet).size(), 0);
    const TicketsModel &tickets = panel.tickets();
    ASSERT_EQ(tickets.rowCount(), 3);
    for (const TicketRecord &ticket : tickets.tickets()) {
        EXPECT_EQ(ticket.minutesLeft, 90.0);
        EXPECT_EQ(ticket.soldBy, QStringLiteral("maria"));
        auto sale = runQuery(f.cafe.db(), QStringLiteral("SELECT ADMIN, TOTALAMT FROM CASH WHERE PCNO = ?"),
                             {ticketSaleReference(ticket.number)});
        ASSERT_TRUE(sale && sale->next()) << ticket.number.toStdString();
        EXPECT_EQ(sale->value(0).toString(), QStringLiteral("maria"));
        EXPECT_EQ(sale->value(1).toDouble(), 75.0);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH"), 3);
    ASSERT_FALSE(f.log.entries().isEmpty());
    EXPECT_EQ(f.log.entries().first().message, QStringLiteral("Tickets sold -> 3 of 90 minutes at 75.00"));
}

TEST_F(TicketsPanelTest, NothingIsSoldWithoutASheetOrAPrice)
{
    sheet.clear();
    EXPECT_FALSE(makeBatch());
    // A sheet that cannot be written takes the sale back with it.
    sheet = dir.filePath(QStringLiteral("no-such-folder/tickets.pdf"));
    EXPECT_TRUE(makeBatch());
    panel.findChild<QLineEdit *>(QStringLiteral("txtTicketPrice"))->setText(QStringLiteral("seventy"));
    sheet = dir.filePath(QStringLiteral("tickets.pdf"));
    EXPECT_FALSE(makeBatch());

    EXPECT_EQ(count("SELECT COUNT(*) FROM TICKETS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASH"), 0);
    EXPECT_FALSE(QFileInfo::exists(sheet));
    ASSERT_EQ(f.prompter.messages().size(), 2);
    EXPECT_TRUE(f.prompter.messages().at(0).text.startsWith(QStringLiteral("No tickets were made: ")));
    EXPECT_TRUE(f.prompter.messages().at(1).text.contains(QStringLiteral("seventy")));
}

// The sheet is printed beside the PIN hashes; a sale that then fails takes the sheet back, so
// no card with a PIN that opens nothing is left to hand out.
TEST_F(TicketsPanelTest, ASaleThatFailsAfterItsSheetLeavesNoSheet)
{
    ASSERT_TRUE(runStatement(f.cafe.db(), QStringLiteral("DROP TABLE CASH")));
    ASSERT_TRUE(makeBatch());

    EXPECT_FALSE(QFileInfo::exists(sheet));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TICKETS"), 0);
    ASSERT_EQ(f.prompter.messages().size(), 1);
    EXPECT_TRUE(f.prompter.messages().at(0).text.startsWith(QStringLiteral("No tickets were made: ")));
}

// The button begins a batch of 20 while the event loop goes on (a timer keeps firing), the
// progress bar counts the PINs up to the batch, and the button waits for the batch's end.
TEST_F(TicketsPanelTest, ABatchIsMadeOnTheWorkersWithAProgressBar)
{
    panel.findChild<QSpinBox *>(QStringLiteral("spnTicketCount"))->setValue(20);
    panel.show();
    auto *make = panel.findChild<QPushButton *>(QStringLiteral("cmdMakeTickets"));
    auto *progress = panel.findChild<QProgressBar *>(QStringLiteral("prgTickets"));
    ASSERT_NE(make, nullptr);
    ASSERT_NE(progress, nullptr);
    int turns = 0;
    QTimer loop;
    QObject::connect(&loop, &QTimer::timeout, [&] { ++turns; });
    loop.start(0);
    QList<int> shown;
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int value) { shown.append(value); });
    QSignalSpy finished(&panel, &TicketsPanel::batchFinished);

    QTest::mouseClick(make, Qt::LeftButton);
    ASSERT_TRUE(panel.busy());
    EXPECT_FALSE(make->isEnabled());
    EXPECT_TRUE(progress->isVisible());
    const int turnsAtClick = turns;
    ASSERT_TRUE(finished.wait(20000));

    EXPECT_GT(turns, turnsAtClick);
    EXPECT_EQ(progress->maximum(), 20);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.constLast(), 20);
    EXPECT_TRUE(make->isEnabled());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM TICKETS"), 20);
}

} // namespace
