// Saved bills posted to the inventory's sales journal, and the inventory's items as the
// descriptions of other charges, on an SQLite inventory file and on PostgreSQL through ODBC.

#include "server/console/billinginstaller.h"
#include "server/console/billingtab.h"
#include "server/billing/billsaver.h"
#include "server/billing/inventoryitems.h"
#include "server/billing/inventoryjournal.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/console/frmmain.h"

#include "billfixture.h"
#include "support/postgresfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace kuv;
namespace {

enum class Engine { Sqlite, Postgres };

// Both engines open their inventory under this one name, so each test has to close it before the
// next can open its own.
const QString CONNECTION = QStringLiteral("inventory-posting");
// The text must match what InventoryItems builds from the first entry of ITEMS, character for
// character: ID, description, price between the "#" signs, then the unit quantity in brackets. The
// drop-down test looks it up by this exact text.
const QString COLA = QStringLiteral("17> COLA # 25# [ 3]");
// The quote in the ID would end an SQL string early if the ID were pasted into a statement, so
// this item shows that look-up, posting and stock change all cope with it.
const QString QUOTED = QStringLiteral("O'N> O'NEIL PEN # 10# [ 1]");
// With no ">" in it this text names no item, so its charge is posted under ORPHAN_ITEM and moves
// no stock.
const QString ORPHAN = QStringLiteral("Printing");

// The unit quantity appears in the description but does not multiply what is sold: COLA has 3, yet
// a charge for 2 lowers the stock from 100 to 98.
struct Item {
    QString id;
    QString descrip;
    double price;
    double unitQty;
    double units;
    double cost;
    int itemType;
};

const QList<Item> ITEMS = {
    {QStringLiteral("17"), QStringLiteral("COLA"), 25, 3, 100, 15, 0},
    {QStringLiteral("O'N"), QStringLiteral("O'NEIL PEN"), 10, 1, 40, 4, 2},
    {QStringLiteral("9"), QStringLiteral("CHIPS"), 2.5, 0.5, 7, 1, 0},
};

struct Charge {
    QString description;
    double qty;
    double unitPrice;
    double amount;
};

// A sale is written with its signs turned round, so units, amount and profit are negative. The
// cost field holds the unit price charged, not the item's own cost. Profit is the amount less
// quantity times the item's cost: 50 - 2 x 15 = 20, stored as -20. An orphan has no cost, so its
// whole amount of 15 counts as profit, and with quantity 0 the whole 30 does.
struct JournalLine {
    QString itemId;
    double units;
    double cost;
    double amount;
    double profit;
};

// The credit is the sum of the charges, such as 50 + 10 + 15 = 75. The header carries it as CR
// and, with the sign turned, as AMOUNT.
struct PostingCase {
    const char *name;
    QList<Charge> charges;
    double credit;
    QList<JournalLine> lines;
    std::map<QString, double> stock; // units on hand after the posting
};

const PostingCase POSTING_CASES[] = {
    {"two_units_at_25_cost_15",
     {{COLA, 2, 25, 50}},
     50,
     {{QStringLiteral("17"), -2, 25, -50, -20}},
     {{QStringLiteral("17"), 98}, {QStringLiteral("O'N"), 40}}},
    {"three_charges_one_header",
     {{COLA, 2, 25, 50}, {QUOTED, 1, 10, 10}, {ORPHAN, 3, 5, 15}},
     75,
     {{QStringLiteral("17"), -2, 25, -50, -20},
      {QStringLiteral("O'N"), -1, 10, -10, -6},
      {InventoryJournal::ORPHAN_ITEM, -3, 5, -15, -15}},
     {{QStringLiteral("17"), 98}, {QStringLiteral("O'N"), 39}}},
    {"quantity_0_leaves_the_stock",
     {{COLA, 0, 25, 30}},
     30,
     {{QStringLiteral("17"), 0, 25, -30, -30}},
     {{QStringLiteral("17"), 100}}},
};

// PostgresTest makes this a GoogleTest class and BillFixture brings the café database. The engine
// parameter chooses only where the inventory lives. Derived classes call openInventory() from
// SetUp().
class InventoryDatabaseTest : public PostgresTest, public BillFixture
{
protected:
    void openInventory(Engine engine)
    {
        QString error;
        if (engine == Engine::Postgres) {
            // The base set-up runs only for the PostgreSQL cases, so the SQLite ones need no
            // server. A skip or fatal failure inside it returns only from that call, which is why
            // both are checked before a connection is opened.
            PostgresTest::SetUp();
            if (IsSkipped() || HasFatalFailure())
                return;
            m_inventory = openOdbcDatabase(CONNECTION, PostgresServer::ODBC_DSN,
                                           PostgresServer::LOGIN, PostgresServer::PASSWORD, &error);
        } else {
            m_inventory = createSqliteDatabase(
                CONNECTION, m_dir.filePath(QStringLiteral("inventory.db")), &error);
        }
        ASSERT_TRUE(m_inventory.isValid()) << error.toStdString();
        // Whatever the journal reports is collected in m_reported, so tests can count how often
        // the operator would be told.
        m_journal = std::make_unique<InventoryJournal>(
            m_inventory, [this](const QString &line) { m_reported.append(line); });
        createJournalTables();
        createItems();
    }

    void TearDown() override
    {
        // The journal and every copy of the connection have to be let go before the connection is
        // closed, because Qt complains about removing one that is still in use. This also runs
        // after a skipped set-up, when there is no journal yet and the reset does nothing.
        m_journal.reset();
        context.inventory = QSqlDatabase();
        m_inventory = QSqlDatabase();
        closeDatabase(CONNECTION);
    }

    void inventorySql(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        ASSERT_TRUE(succeeded(runStatement(m_inventory, sql, values), &error))
            << sql.toStdString() << ": " << error.toStdString();
    }

    // Asks the open connection for its engine, so it can be used only once m_inventory is valid.
    QString type(ColumnType column) const { return columnTypeName(engineOf(m_inventory), column); }

    void createJournalTables()
    {
        const bool postgres = engineOf(m_inventory) == SqlEngine::Postgres;
        const QString date = postgres ? QStringLiteral("TIMESTAMP") : QStringLiteral("TEXT");
        const QString money = type(ColumnType::Currency);
        // Dropping first clears what an earlier test left in a lasting PostgreSQL database. It
        // also lets a test call this again halfway through to bring back a table it removed. INVM
        // is not touched, so stock levels survive such a call.
        for (const char *table : {"INVJI", "INVJH"})
            inventorySql(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
        inventorySql(QStringLiteral("CREATE TABLE INVJH (ID %1, POSTED INTEGER, TRANSREF TEXT, "
                                    "TRANSDATE %2, TRANSTYPE TEXT, NAME TEXT, AMOUNT %3, CR %3)")
                         .arg(type(ColumnType::Counter), date, money));
        inventorySql(QStringLiteral("CREATE TABLE INVJI (ID %1, TRANSREF TEXT, TRANSTYPE TEXT, "
                                    "ITEMID TEXT, UNITS %2, COST %3, AMOUNT %3, PROFIT %3, "
                                    "TRANSDATE %4)")
                         .arg(type(ColumnType::Counter), type(ColumnType::Number), money, date));
    }

    void createItems()
    {
        inventorySql(QStringLiteral("DROP TABLE IF EXISTS INVM"));
        inventorySql(QStringLiteral("CREATE TABLE INVM (ID TEXT PRIMARY KEY, DESCRIP TEXT, PRICE "
                                    "%1, UNITQTY %2, UNITS %2, COST %1, ITEMTYPE INTEGER)")
                         .arg(type(ColumnType::Currency), type(ColumnType::Number)));
        for (const Item &item : ITEMS)
            inventorySql(QStringLiteral("INSERT INTO INVM (ID, DESCRIP, PRICE, UNITQTY, UNITS, "
                                        "COST, ITEMTYPE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {item.id, item.descrip, item.price, item.unitQty, item.units, item.cost,
                          item.itemType});
    }

    std::optional<QList<OtherCharge>> save(const QString &pcNo, const QList<Charge> &charges,
                                           QString *error)
    {
        // The charges go in unpaid, and saveBill then finds and settles them. The return value and
        // the error text are separate answers: when only the inventory posting fails, the save
        // still succeeds and the error is filled in.
        for (const Charge &charge : charges)
            addCharge(pcNo, charge.description, charge.qty, charge.unitPrice, charge.amount);
        BillToSave bill;
        bill.member = QStringLiteral("Anna");
        // The reference comes from the clock alone, so a test can work it out again afterwards as
        // long as it has not moved the clock.
        bill.transactionRef = transactionReference(clock.now());
        // The cash figures are fixed at 100 whatever the charges come to. A journal credit of 50
        // or 75 therefore shows that it was summed from the charges and not taken from the cash
        // row.
        bill.cash = {pcNo, clock.now(), QStringLiteral("cashier"), *Money::fromWhole(100),
                     *Money::fromWhole(100), Money()};
        return saveBill(cafe.db(), bill, *m_journal, error);
    }

    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {})
    {
        auto query = runQuery(m_inventory, sql, values);
        // A failed query marks the test as failed but does not stop it; the loop is skipped and
        // the caller gets an empty list.
        EXPECT_TRUE(query) << sql.toStdString() << ": " << query.error().toStdString();
        QList<QVariantList> result;
        while (query && query->next()) {
            QVariantList row;
            for (int i = 0; i < query->record().count(); ++i)
                row.append(query->value(i));
            result.append(row);
        }
        return result;
    }

    double unitsOf(const QString &id)
    {
        const auto found = rows(QStringLiteral("SELECT UNITS FROM INVM WHERE ID = ?"), {id});
        // An unknown item gives -1, which no expected stock level equals.
        return found.isEmpty() ? -1 : found.first().first().toDouble();
    }

    qint64 cafeCount(const char *sql) { return count(sql); }

    // Declared before the connection and the journal, so the folder with the SQLite file is
    // removed after both are gone.
    QTemporaryDir m_dir;
    QSqlDatabase m_inventory;
    QStringList m_reported;
    std::unique_ptr<InventoryJournal> m_journal;
};

class InventoryPostingTest : public InventoryDatabaseTest,
                             public testing::WithParamInterface<std::tuple<Engine, PostingCase>>
{
protected:
    void SetUp() override { openInventory(std::get<0>(GetParam())); }
};

TEST_P(InventoryPostingTest, OneHeaderAndOneLinePerChargeWithTheStockDecrease)
{
    const PostingCase &c = std::get<1>(GetParam());
    QString error;
    ASSERT_TRUE(save(QStringLiteral("PC01"), c.charges, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    const QString ref = transactionReference(clock.now());
    const auto headers =
        rows(QStringLiteral("SELECT POSTED, TRANSREF, TRANSTYPE, NAME, AMOUNT, CR FROM INVJH"));
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0][0].toInt(), 1);
    EXPECT_EQ(headers[0][1].toString(), ref);
    EXPECT_EQ(headers[0][2].toString(), QStringLiteral("SJ"));
    EXPECT_EQ(headers[0][3].toString(), QStringLiteral("PC01Anna"));
    EXPECT_DOUBLE_EQ(headers[0][4].toDouble(), -c.credit);
    EXPECT_DOUBLE_EQ(headers[0][5].toDouble(), c.credit);

    const auto lines = rows(QStringLiteral("SELECT TRANSREF, TRANSTYPE, ITEMID, UNITS, COST, "
                                           "AMOUNT, PROFIT FROM INVJI ORDER BY ID"));
    // The sizes must agree before the loop, which uses one index for both lists. Reading in ID
    // order means the lines are also checked to follow the order of the charges.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i][0].toString(), ref);
        EXPECT_EQ(lines[i][1].toString(), QStringLiteral("SJ"));
        EXPECT_EQ(lines[i][2].toString(), c.lines[i].itemId);
        EXPECT_DOUBLE_EQ(lines[i][3].toDouble(), c.lines[i].units);
        EXPECT_DOUBLE_EQ(lines[i][4].toDouble(), c.lines[i].cost);
        EXPECT_DOUBLE_EQ(lines[i][5].toDouble(), c.lines[i].amount);
        EXPECT_DOUBLE_EQ(lines[i][6].toDouble(), c.lines[i].profit);
    }
    for (const auto &[id, units] : c.stock)
        EXPECT_DOUBLE_EQ(unitsOf(id), units) << id.toStdString();
    EXPECT_EQ(cafeCount("SELECT COUNT(*) FROM BILLOTHERS WHERE PAID = 0"), 0);
}

std::string engineName(Engine engine)
{
    // GoogleTest accepts only letters, digits and underscores in the names of parameterised tests.
    return engine == Engine::Postgres ? "postgres_odbc" : "sqlite";
}

// Each posting case runs on each engine, 2 x 3 = 6 tests, with names such as
// sqlite_two_units_at_25_cost_15.
INSTANTIATE_TEST_SUITE_P(
    Engines, InventoryPostingTest,
    testing::Combine(testing::Values(Engine::Sqlite, Engine::Postgres),
                     testing::ValuesIn(POSTING_CASES)),
    [](const testing::TestParamInfo<std::tuple<Engine, PostingCase>> &info) {
        return engineName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

class InventoryEngineTest : public InventoryDatabaseTest, public testing::WithParamInterface<Engine>
{
protected:
    void SetUp() override { openInventory(GetParam()); }
};

// The café side commits first: when the inventory refuses the journal the bill stays paid,
// the operator is told once, and the journal is written, once, with the next saved bill.
TEST_P(InventoryEngineTest, AFailedPostingKeepsTheBillPaidAndIsPostedOnceWithTheNextBill)
{
    // Without the header table the posting has to fail, while the café database is unaffected.
    inventorySql(QStringLiteral("DROP TABLE INVJH"));
    QString error;
    ASSERT_TRUE(save(QStringLiteral("PC01"), {{COLA, 2, 25, 50}}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Inventory posting of bill "))) << error.toStdString();
    EXPECT_EQ(m_reported.size(), 1);
    EXPECT_EQ(cafeCount("SELECT COUNT(*) FROM BILLOTHERS WHERE PAID = 0"), 0);
    EXPECT_EQ(cafeCount("SELECT COUNT(*) FROM CASH"), 1);
    EXPECT_EQ(m_journal->waitingBills(), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM INVJI")).size(), 0);
    EXPECT_DOUBLE_EQ(unitsOf(QStringLiteral("17")), 100); // the failed attempt changed nothing

    createJournalTables();
    // Moves the clock on so that the second bill takes its reference from a later time than the
    // one still waiting.
    clock.advanceSeconds(5);
    error.clear();
    // Saving the second bill posts the waiting one first, as the header order below shows: PC01,
    // then PC02.
    ASSERT_TRUE(save(QStringLiteral("PC02"), {{QUOTED, 1, 10, 10}}, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(m_reported.size(), 1);
    EXPECT_EQ(m_journal->waitingBills(), 0);
    // With nothing waiting this succeeds and writes nothing; the counts below would show a bill
    // posted twice.
    ASSERT_TRUE(m_journal->postWaiting(&error));

    const auto headers = rows(QStringLiteral("SELECT NAME, CR FROM INVJH ORDER BY ID"));
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers[0][0].toString(), QStringLiteral("PC01Anna"));
    EXPECT_EQ(headers[1][0].toString(), QStringLiteral("PC02Anna"));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM INVJI")).size(), 2);
    EXPECT_DOUBLE_EQ(unitsOf(QStringLiteral("17")), 98);
    EXPECT_DOUBLE_EQ(unitsOf(QStringLiteral("O'N")), 39);
}

// A bill whose header reached the journal (an attempt that committed though it was reported
// as failed) is not written a second time.
TEST_P(InventoryEngineTest, ABillAlreadyInTheJournalIsNotPostedAgain)
{
    // This time the header table is there and the line table is missing, so the posting fails and
    // the bill is kept waiting.
    inventorySql(QStringLiteral("DROP TABLE INVJI"));
    QString error;
    ASSERT_TRUE(save(QStringLiteral("PC01"), {{COLA, 2, 25, 50}}, &error));
    ASSERT_EQ(m_journal->waitingBills(), 1);
    createJournalTables();
    // The header is put in by hand with the reference, type and name the waiting bill would have.
    // postWaiting() then takes the bill off the waiting list without adding a header or a line or
    // lowering the stock.
    inventorySql(QStringLiteral("INSERT INTO INVJH (POSTED, TRANSREF, TRANSTYPE, NAME, AMOUNT, CR) "
                                "VALUES (1, ?, 'SJ', 'PC01Anna', -50, 50)"),
                 {transactionReference(clock.now())});
    ASSERT_TRUE(m_journal->postWaiting(&error)) << error.toStdString();
    EXPECT_EQ(m_journal->waitingBills(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM INVJH")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM INVJI")).size(), 0);
    EXPECT_DOUBLE_EQ(unitsOf(QStringLiteral("17")), 100);
}

// The descriptions read from the item master: the same texts on every engine, priced from
// between the first two "#", and item IDs with a quote found like any other.
TEST_P(InventoryEngineTest, ItemsReadAsDescriptionsWithTheirNumberTexts)
{
    InventoryItems items(m_inventory);
    QString error;
    ASSERT_TRUE(items.requery(&error)) << error.toStdString();
    QStringList texts;
    for (const ChargeDescription &entry : items.entries())
        texts.append(entry.description);
    // The items come back neither as inserted nor by ID but as CHIPS, COLA, O'NEIL PEN, which is
    // the order of their descriptions. A unit quantity of 0.5 is written without its leading zero.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("9> CHIPS # 2.5# [ .5]"), COLA, QUOTED}));

    struct Lookup {
        QString chosen;
        std::optional<double> price;
        int itemType;
    };
    // The price is read from the text itself, so "18> UNKNOWN #7" gives 7 although no such item
    // exists, and a missing second "#" lets the price run to the end. A text without "#" has no
    // price. The item type does need the item, and is 0 when none is found.
    const Lookup lookups[] = {
        {COLA, 25, 0},
        {QUOTED, 10, 2},
        {QStringLiteral("9> CHIPS # 2.5# [ .5]"), 2.5, 0},
        {QStringLiteral(">17> no ID before the first character"), std::nullopt, 0},
        {QStringLiteral("18> UNKNOWN #7"), 7, 0},
    };
    for (const Lookup &lookup : lookups) {
        SCOPED_TRACE(lookup.chosen.toStdString());
        EXPECT_EQ(items.unitPriceFor(lookup.chosen),
                  lookup.price ? Money::fromDouble(*lookup.price) : std::nullopt);
        EXPECT_EQ(items.itemTypeOf(lookup.chosen), lookup.itemType);
    }
    EXPECT_EQ(items.FindInvItem(QUOTED)->id, QStringLiteral("O'N"));
    EXPECT_FALSE(items.FindInvItem(ORPHAN));
}

// The console with an inventory database: the drop-down offers its items, and a bill saved
// in the Billing tab is in the journal.
TEST_P(InventoryEngineTest, TheConsoleOffersTheItemsAndPostsASavedBill)
{
    // The inventory has to be in the context before the console and its billing are built on it,
    // since the drop-down is checked straight after that.
    context.inventory = m_inventory;
    context.inventoryInUse = true;
    frmMain console(context);
    const InstalledBilling installed = installBilling(console, context);
    auto *drop = console.findChild<QComboBox *>(QStringLiteral("cboOthersDesc"));
    ASSERT_NE(drop, nullptr);
    EXPECT_GE(drop->findText(COLA), 0);

    const qint64 id = addStation(QStringLiteral("PC01"), Running::No);
    // The charge is stored before the tab is opened, so that opening it finds the charge on the
    // station's bill.
    addCharge(QStringLiteral("PC01"), COLA, 2, 25, 50);
    installed.tab->setSelectedStation(id);
    installed.tab->open();
    auto *cash = console.findChild<QLineEdit *>(QStringLiteral("txtCashReceived"));
    ASSERT_NE(cash, nullptr);
    cash->setFocus();
    QTest::keyClicks(cash, QStringLiteral("50"));
    // Enter in the cash box saves the bill, and the 50 typed covers the single charge exactly.
    QTest::keyClick(cash, Qt::Key_Return);

    EXPECT_EQ(cafeCount("SELECT COUNT(*) FROM CASH"), 1);
    const auto lines = rows(QStringLiteral("SELECT ITEMID, UNITS, PROFIT FROM INVJI"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][0].toString(), QStringLiteral("17"));
    EXPECT_DOUBLE_EQ(lines[0][2].toDouble(), -20);
    EXPECT_DOUBLE_EQ(unitsOf(QStringLiteral("17")), 98);
    // The whole save, posting included, must go through without a message to the operator.
    EXPECT_TRUE(prompter.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, InventoryEngineTest,
                         testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const testing::TestParamInfo<Engine> &info) {
                             return engineName(info.param);
                         });

} // namespace
