// Prepaid tickets end to end: a batch made with `kuv --make-tickets` beside the running
// `kuv --headless` on 127.0.0.1, its tickets logged in and out over the wire from stations
// on 127.0.0.5 and 127.0.0.6, the server's clock moved by libfaketime. The café database is
// read alongside the server.

#include "common/ports.h"
#include "server/core/db/sqlrunner.h"
#include "server/people/membersview.h"
#include "server/reports/reportdefinition.h"
#include "server/core/reportfilter.h"
#include "server/reports/reportquery.h"
#include "server/tickets/ticketbatch.h"
#include "support/fakeclock.h"
#include "support/listenerports.h"
#include "support/loopbackserver.h"
#include "support/programprocess.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTcpSocket>

#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Plays the stations of a running server: each request leaves from a loopback address that a PC
// row holds as its IP, and the reply is compared byte for byte. SetUp seeds those rows, picks the
// ports and starts the server under a movable clock; makeTickets() runs the same program a second
// time to fill the TICKETS table. The tests then follow tickets through replies, log lines and
// database rows, polling up to WAIT_MS where the server needs time.
const QString KUV = u"server/kuv"_s;
const QHostAddress SERVER(u"127.0.0.1"_s);
const QHostAddress PC05(u"127.0.0.5"_s);
const QHostAddress PC06(u"127.0.0.6"_s);
constexpr int WAIT_MS = 20000;
// Has the shape accepted() builds, with a fixed text in place of the PIN and 0 minutes. It is the
// same for a wrong PIN, a blocked station and an expired ticket, so it does not tell the reason.
const QByteArray REFUSED("PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0");

// The table holds only a hash of the PIN, so the clear text has to be carried along from the make
// command's output.
struct Ticket {
    QString number;
    QString pin;
};

// One request from `station`, on its own connection as a station sends it; the reply.
QByteArray request(const QHostAddress &station, const QByteArray &bytes)
{
    // Binding before connecting sets the address the server sees; port 0 leaves the local port to
    // the system.
    QTcpSocket socket;
    if (!socket.bind(station, 0))
        return {};
    socket.connectToHost(SERVER, port(PortId::Request));
    if (!socket.waitForConnected(WAIT_MS))
        return {};
    socket.write(bytes);
    QByteArray reply;
    // No end mark is looked for: reading stops once something has come and nothing more is
    // waiting. An empty result means no bind, no connection or no reply in time.
    ProgramProcess::waitUntil(
        [&] {
            socket.waitForReadyRead(100);
            reply += socket.readAll();
            return !reply.isEmpty() && socket.bytesAvailable() == 0;
        },
        WAIT_MS);
    return reply;
}

QByteArray logIn(const QHostAddress &station, const QString &number, const QString &pin)
{
    return request(station, "LOGIN" + number.toUtf8() + ",COMPUTERIP" + station.toString().toUtf8()
                                + ",PASSWORD" + pin.toUtf8());
}

// The tag is LOGOU, five letters like LOGIN, with the number right behind it. PASSWORD goes out
// empty: logging out takes no PIN.
QByteArray logOut(const QHostAddress &station, const QString &number)
{
    return request(station, "LOGOU" + number.toUtf8() + ",COMPUTERIP" + station.toString().toUtf8()
                                + ",PASSWORD");
}

// The reply repeats the PIN as it was typed, so a login in small letters expects
// PASSWORDxyz234,START60.
QByteArray accepted(const Ticket &ticket, int minutes)
{
    return "PASSWORD" + ticket.pin.toUtf8() + ",START" + QByteArray::number(minutes);
}

class TicketAtStationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skips before anything is started; m_kuv then stays null.
        if (!FakeClock::available())
            GTEST_SKIP() << "libfaketime is not installed";
        keepServerOnLoopback(cafe.folder());
        exec(u"UPDATE INITVAR SET VAL = '1000' WHERE ID = 'TIMERINTERVAL'"_s);
        for (const auto &[pcNo, ip] : {std::pair{u"PC05"_s, PC05}, std::pair{u"PC06"_s, PC06}}) {
            exec(u"INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, MEMBER, STATUS) "
                 "VALUES (?, ?, 0, 0, 0, '', 'STOP')"_s,
                 {pcNo, ip.toString()});
        }
        // Must come before the server starts: request() finds it through port(), so both have to
        // use the same offset.
        ASSERT_TRUE(chooseFreePortOffset(SERVER, {PC05, PC06}));
        m_kuv = std::make_unique<ProgramProcess>(KUV, QStringList{u"--home"_s, cafe.folder(), u"--headless"_s},
                                                 m_clock.environment(u"UTC"_s));
        ASSERT_TRUE(m_kuv->waitForStderr(u"kuv: started in"_s)) << m_kuv->standardError().toStdString();
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        QString error;
        EXPECT_TRUE(succeeded(runStatement(cafe.db(), sql, values), &error)) << error.toStdString();
    }

    // First column of the first row. No row and a failed query both give an invalid QVariant,
    // which reads as an empty string or 0.
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        auto query = runQuery(cafe.db(), sql, values);
        return query && query->next() ? query->value(0) : QVariant();
    }

    // `kuv --make-tickets` with `options`: the tickets it printed.
    QList<Ticket> makeTickets(int count, const QStringList &options)
    {
        ProgramProcess make(KUV, QStringList{u"--make-tickets"_s, QString::number(count)} + options
                                     + QStringList{u"--home"_s, cafe.folder()});
        EXPECT_EQ(make.waitForExit(60000), 0) << make.standardError().toStdString();
        // Number, PIN and a whole number that is not kept. The character set leaves out 0, 1, I, L
        // and O.
        static const QRegularExpression line(u"^([2-9A-HJKMNP-Z]{8}) ([2-9A-HJKMNP-Z]{6}) (\\d+)$"_s);
        QList<Ticket> tickets;
        for (const QString &text : make.standardOutput().split(u'\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = line.match(text);
            EXPECT_TRUE(match.hasMatch()) << text.toStdString();
            tickets.append({match.captured(1), match.captured(2)});
        }
        // This EXPECT does not stop the caller, so the tests check the size again with ASSERT
        // before they call first().
        EXPECT_EQ(tickets.size(), count);
        return tickets;
    }

    double minutesLeft(const Ticket &ticket)
    {
        return value(u"SELECT MINUTESLEFT FROM TICKETS WHERE NUMBER = ?"_s, {ticket.number}).toDouble();
    }

    bool serverLogs(const QString &text)
    {
        return ProgramProcess::waitUntil([&] { return m_kuv->standardError().contains(text); }, WAIT_MS);
    }

    TempCafe cafe;
    // Members are built in this order and destroyed in reverse: m_start must exist before m_clock
    // uses it, and m_kuv goes before the clock and the database.
    const QDateTime m_start = QDateTime::currentDateTimeUtc();
    FakeClock m_clock{m_start};
    std::unique_ptr<ProgramProcess> m_kuv;
};

TEST_F(TicketAtStationTest, ATicketLogsInLosesTheMinutesUsedAndIsSoldInTheIncome)
{
    const QList<Ticket> tickets = makeTickets(2, {u"--minutes"_s, u"60"_s, u"--price"_s, u"50"_s});
    ASSERT_EQ(tickets.size(), 2);
    const Ticket &ticket = tickets.first();
    EXPECT_NE(tickets.at(0).number, tickets.at(1).number);
    // The PIN is kept only as a hash.
    EXPECT_TRUE(value(u"SELECT PIN FROM TICKETS WHERE NUMBER = ?"_s, {ticket.number})
                    .toString()
                    .startsWith(u"$argon2id$"_s));

    // Typed in small letters as well.
    EXPECT_EQ(logIn(PC05, ticket.number.toLower(), ticket.pin.toLower()), accepted({{}, ticket.pin.toLower()}, 60));
    // The row holds the number as printed, though it was typed in small letters.
    EXPECT_EQ(value(u"SELECT MEMBER FROM PC WHERE PCNO = 'PC05'"_s).toString(), ticket.number);
    EXPECT_EQ(value(u"SELECT STATION FROM TICKETS WHERE NUMBER = ?"_s, {ticket.number}).toString(), u"PC05"_s);

    // In use here, so refused at the other station.
    EXPECT_EQ(logIn(PC06, ticket.number, ticket.pin), REFUSED);
    EXPECT_EQ(value(u"SELECT MEMBER FROM PC WHERE PCNO = 'PC06'"_s).toString(), QString());

    // Counted from m_start, which lies a little before the login; the 5 extra seconds leave room
    // for that gap. The logout has to wait until USED has reached 12, or fewer minutes would be
    // taken off.
    ASSERT_TRUE(m_clock.moveTo(m_start.addSecs(12 * 60 + 5)));
    ASSERT_TRUE(ProgramProcess::waitUntil(
        [&] { return value(u"SELECT USED FROM PC WHERE PCNO = 'PC05'"_s).toDouble() >= 12; }, WAIT_MS))
        << m_kuv->standardError().toStdString();
    EXPECT_EQ(logOut(PC05, ticket.number), QByteArray("LOGOUTKO,WAAYLANG"));

    // 60 - 12 = 48, while the other ticket of the batch keeps its 60.
    EXPECT_EQ(minutesLeft(ticket), 48.0);
    EXPECT_TRUE(value(u"SELECT STATION FROM TICKETS WHERE NUMBER = ?"_s, {ticket.number}).toString().isEmpty());
    EXPECT_EQ(minutesLeft(tickets.at(1)), 60.0);
    auto record = runQuery(cafe.db(), u"SELECT MEMBER, USEDMINS, AMOUNT, PAID FROM ACCOUNTING WHERE PCNO = 'PC05'"_s);
    ASSERT_TRUE(record && record->next());
    EXPECT_EQ(record->value(0).toString(), ticket.number);
    EXPECT_EQ(record->value(1).toDouble(), 12.0);
    // Paid at the sale: the usage adds nothing to the income.
    EXPECT_EQ(record->value(2).toDouble(), 0.0);
    EXPECT_EQ(record->value(3).toInt(), 1);

    // Free again: it logs in on the other station with what is left.
    EXPECT_EQ(logIn(PC06, ticket.number, ticket.pin), accepted(ticket, 48));

    QString error;
    // The make command is not given m_clock's environment, so its sales are looked up under the
    // test's own current date.
    const auto report = readReport(cafe.db(), reportDefinition(ReportLayoutId::PrtCash),
                                   ReportFilter::dayOf(QDate::currentDate()), &error);
    ASSERT_TRUE(report) << error.toStdString();
    QStringList sales;
    for (const ReportGroup &group : report->groups) {
        for (const QVariantList &row : group.rows)
            sales.append(row.value(0).toString() + u' ' + QString::number(row.value(2).toDouble()));
    }
    for (const Ticket &sold : tickets)
        EXPECT_TRUE(sales.contains(ticketSaleReference(sold.number) + u" 50"_s)) << sales.join(u", "_s).toStdString();
    // 2 tickets * 50 = 100: both count as sold though one is still unused, and the 12 minutes add
    // nothing.
    EXPECT_EQ(report->grandSums.value(0), kuv::Money::fromWhole(100));
}

TEST_F(TicketAtStationTest, WrongNumbersAndPinsBlockTheStationsTicketLoginsForFiveMinutes)
{
    const QList<Ticket> tickets = makeTickets(1, {u"--minutes"_s, u"30"_s, u"--price"_s, u"20"_s});
    ASSERT_EQ(tickets.size(), 1);
    const Ticket &ticket = tickets.first();
    // Three wrong PINs for a real number, a real PIN with another number, and a pair wrong in
    // both: the five count together because they come from one address.
    const QList<Ticket> wrong{{ticket.number, u"222222"_s},
                              {u"22222222"_s, ticket.pin},
                              {ticket.number, u"333333"_s},
                              {u"33333333"_s, u"333333"_s},
                              {ticket.number, u"444444"_s}};
    for (const Ticket &guess : wrong)
        EXPECT_EQ(logIn(PC06, guess.number, guess.pin), REFUSED) << guess.number.toStdString();
    EXPECT_TRUE(serverLogs(u"Ticket logins from 127.0.0.6 refused for 5 minutes after 5 wrong numbers or PINs"_s))
        << m_kuv->standardError().toStdString();

    // The right PIN is refused from there now, and taken from another station.
    EXPECT_EQ(logIn(PC06, ticket.number, ticket.pin), REFUSED);
    // The reply equals that for a wrong PIN, so the log line is what shows that the block refused
    // it.
    EXPECT_TRUE(serverLogs(u"refused: ticket logins from 127.0.0.6 are blocked"_s));
    EXPECT_EQ(value(u"SELECT MEMBER FROM PC WHERE PCNO = 'PC06'"_s).toString(), QString());
    EXPECT_EQ(logIn(PC05, ticket.number, ticket.pin), accepted(ticket, 30));
    // Frees the ticket, which would otherwise be refused below as in use at PC05. The clock moves
    // only after this, so the 30 minutes stay whole.
    EXPECT_EQ(logOut(PC05, ticket.number), QByteArray("LOGOUTKO,WAAYLANG"));

    // Over five minutes on, the station may try again.
    ASSERT_TRUE(m_clock.moveTo(QDateTime::currentDateTimeUtc().addSecs(5 * 60 + 30)));
    EXPECT_EQ(logIn(PC06, ticket.number, ticket.pin), accepted(ticket, 30));
}

TEST_F(TicketAtStationTest, ExpiredAndUsedUpTicketsAreRefused)
{
    const QString yesterday = m_start.date().addDays(-1).toString(Qt::ISODate);
    const QList<Ticket> expired = makeTickets(1, {u"--minutes"_s, u"30"_s, u"--price"_s, u"20"_s,
                                                  u"--expires"_s, yesterday});
    const QList<Ticket> usedUp = makeTickets(1, {u"--minutes"_s, u"30"_s, u"--price"_s, u"20"_s});
    ASSERT_EQ(expired.size() + usedUp.size(), 2);
    // Emptied directly in the table, so no login has to use up the minutes.
    exec(u"UPDATE TICKETS SET MINUTESLEFT = 0 WHERE NUMBER = ?"_s, {usedUp.first().number});
    for (const Ticket &ticket : {expired.first(), usedUp.first()}) {
        // Number and PIN are right, which leaves the expiry date or the empty balance as the
        // ground for refusal.
        EXPECT_EQ(logIn(PC05, ticket.number, ticket.pin), REFUSED) << ticket.number.toStdString();
        EXPECT_EQ(value(u"SELECT MEMBER FROM PC WHERE PCNO = 'PC05'"_s).toString(), QString());
    }
}

TEST_F(TicketAtStationTest, AMemberNameNeverEqualsATicketNumber)
{
    const QList<Ticket> tickets = makeTickets(1, {u"--minutes"_s, u"30"_s, u"--price"_s, u"20"_s});
    ASSERT_EQ(tickets.size(), 1);
    MembersView members(cafe.db());
    members.setTicketsDatabase(cafe.db());
    QString error;
    // The small letters show that the comparison with ticket numbers ignores case.
    EXPECT_EQ(members.addMember({tickets.first().number.toLower(), u"pw"_s, u"60"_s, u"60"_s}, &error),
              MemberSave::Refused);
    EXPECT_FALSE(error.isEmpty());
    // The other fields are the same as before, so the refusal above was due to the name alone.
    EXPECT_EQ(members.addMember({u"ANNA"_s, u"pw"_s, u"60"_s, u"60"_s}, &error), MemberSave::Written)
        << error.toStdString();
}

// A plain TEST: it needs no server or fake clock, so it also runs where libfaketime is missing.
TEST(TicketCommand, WithoutAPriceNothingIsMade)
{
    TempCafe cafe;
    ProgramProcess make(KUV, {u"--make-tickets"_s, u"3"_s, u"--minutes"_s, u"60"_s, u"--home"_s, cafe.folder()});
    EXPECT_EQ(make.waitForExit(), 2);
    EXPECT_TRUE(make.standardError().contains(u"usage: kuv --make-tickets"_s)) << make.standardError().toStdString();
    // The count shows that none of the 3 tickets asked for was left in the table.
    auto count = runQuery(cafe.db(), u"SELECT COUNT(*) FROM TICKETS"_s);
    ASSERT_TRUE(count && count->next());
    EXPECT_EQ(count->value(0).toInt(), 0);
}

} // namespace
