// The web console over real TCP sockets on 127.0.0.x: the response header and frame, the
// login, refusal and error pages, a POST in two pieces, session tokens in place of the
// password, oversized and stalled requests, the station actions and the usage report.

#include "common/getvarini.h"
#include "common/passwordhash.h"
#include "server/comms/server/server.h"
#include "server/core/stationcalls.h"
#include "server/web/webconsole.h"
#include "support/programprocess.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>

#include <memory>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Starts a Server with a WebConsole on it and talks to it as browsers would, over loopback sockets
// bound to different 127.0.0.x source addresses. A request travels from connectFrom through
// exchange, which sends it and reads until the server closes, and ask wraps a form body in a POST
// for it. logInAndAsk first logs in, takes the session token out of the returned page and sends it
// in place of the password with the action. Tests then look at the page text, and at the database
// rows, datagrams and log messages of the fixture, whose clock they move by hand.
const QHostAddress ALLOWED(u"127.0.0.2"_s);
const QHostAddress ALSO_ALLOWED(u"127.0.0.4"_s);
const QString PASSWORD = u"open sesame"_s;
constexpr int WAIT_MS = 5000;

// Builds a complete form POST. Content-Length is taken from the body, as it tells the server when
// the request is whole.
QByteArray post(const QByteArray &body)
{
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Joins the GoogleTest base with the station fixture by inheritance, so tests use context,
// operations, clock and sender by their bare names.
class WebConsoleTest : public ::testing::Test, public StationFixture
{
protected:
    void SetUp() override
    {
        QFile ini(cafe.folder() + u"/var.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("ALLOWEDHOSTS=127.0.0.2  ,127.0.0.4, 127.0.0.6\n");
        ini.close();
        varIni.ReadFile(ini.fileName());
        context.varIni = &varIni;
        exec(u"INSERT INTO USERS (USERNAME, PASSWORD) VALUES (?, ?)"_s, {u"ana"_s, hashPassword(PASSWORD)});
        // Port 0 lets the system choose a free port, which connectFrom asks for with ServerPort(),
        // so test runs do not collide.
        ASSERT_TRUE(web.StartServer(0, u"127.0.0.1"_s));
    }

    // Sends the pieces from `from`, each arriving on its own, and returns all the answer
    // up to the server's close.
    QByteArray exchange(const QHostAddress &from, const QList<QByteArray> &pieces)
    {
        const auto socket = connectFrom(from);
        // Set up before anything is sent, so that a quick close is not missed.
        QSignalSpy closed(socket.get(), &QTcpSocket::disconnected);
        for (const QByteArray &piece : pieces) {
            // Waiting until the server has seen a piece before writing the next keeps TCP from
            // joining the two. The spy comes before the write, or the signal could pass unseen.
            QSignalSpy arrived(&web, &Server::DataArrival);
            socket->write(piece);
            EXPECT_TRUE(arrived.wait(WAIT_MS));
        }
        // The close may already have come while waiting for the arrival; waiting then for another
        // signal would run into the timeout, so the count is looked at first.
        EXPECT_TRUE(closed.count() > 0 || closed.wait(WAIT_MS));
        return socket->readAll();
    }

    // Sends `data` and returns what came back before the server closed the connection.
    QByteArray sendUntilClosed(const QByteArray &data)
    {
        // Unlike exchange, this does not wait for the data to arrive, as it serves requests the
        // server may drop; only the close matters.
        const auto socket = connectFrom(ALLOWED);
        QSignalSpy closed(socket.get(), &QTcpSocket::disconnected);
        socket->write(data);
        EXPECT_TRUE(closed.wait(WAIT_MS));
        return socket->readAll();
    }

    std::unique_ptr<QTcpSocket> connectFrom(const QHostAddress &from)
    {
        auto socket = std::make_unique<QTcpSocket>();
        // The source address is what the server checks against its list, so it is bound before
        // connecting; port 0 leaves the local port to the system.
        EXPECT_TRUE(socket->bind(from, 0));
        socket->connectToHost(QHostAddress(u"127.0.0.1"_s), quint16(web.ServerPort()));
        EXPECT_TRUE(socket->waitForConnected(WAIT_MS));
        return socket;
    }

    // One POST on a connection of its own, sent in one piece.
    QByteArray ask(const QByteArray &body, const QHostAddress &from = ALLOWED)
    {
        return exchange(from, {post(body)});
    }

    // The session token the station page carries in its hidden password field.
    static QString tokenOf(const QByteArray &page)
    {
        // Gives an empty string on the login page, whose password field has no value attribute, so
        // an empty token means that nobody is logged in.
        static const QRegularExpression field(u"name='WEBPASSWORD' value='([^']*)'"_s);
        return field.match(QString::fromLatin1(page)).captured(1);
    }

    // Uses two connections, one to log in and one for the action. The '+' in the password is the
    // form encoding of a blank. Callers add only the fields of the action itself.
    QByteArray logInAndAsk(const QByteArray &fields)
    {
        const QString token = tokenOf(ask("WEBUSERNAME=ana&WEBPASSWORD=open+sesame"));
        EXPECT_FALSE(token.isEmpty());
        return ask("ACTION=1&WEBUSERNAME=ana&WEBPASSWORD=" + token.toLatin1() + "&" + fields);
    }

    // The server is declared before the console, which is built on it and must be destroyed first.
    getvarini varIni;
    Server web;
    WebConsole console{web, context, operations};
};

TEST_F(WebConsoleTest, AnswerHasTheHeaderLinesThenTheFrame)
{
    const QByteArray answer = exchange(ALLOWED, {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
    // Splitting at the line feed leaves the carriage return on each line, so the comparisons also
    // prove the CRLF line ends.
    const QList<QByteArray> lines = answer.split('\n');
    // Stops the test here if the answer is short, as the lines below are read by index.
    ASSERT_GT(lines.size(), 16);
    EXPECT_EQ(lines[0], "HTTP/1.1 200 OK\r");
    EXPECT_EQ(lines[1], "Server: KUV\r");
    EXPECT_TRUE(lines[2].startsWith("Expires: ") && lines[2].contains("10:00:00")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("Last-Modified: "));
    EXPECT_EQ(lines[4], "Cache-Control: no-store, no-cache, must-revalidate\r");
    EXPECT_EQ(lines[5], "Cache-Control: pre-check=0, post-check=0, max-age=0\r");
    EXPECT_EQ(lines[6], "Pragma: no-cache\r");
    EXPECT_EQ(lines[7], "Content-Type: text/html; charset=iso-8859-1\r");
    EXPECT_EQ(lines[8], "\r");
    EXPECT_TRUE(answer.contains("\r\n\r\n<html>\r\n<head>\r\n<meta http-equiv='Content-Type' "
                                "content='text/html; charset=iso-8859-1'>\r\n<title>KUV Web "
                                "Interface</title>\r\n</head>\r\n<body bgcolor='#FFFFFF' text='#000000'>\r\n"));
    EXPECT_TRUE(answer.endsWith("</body>\r\n</html>\r\n"));
}

struct PageCase {
    const char *name;
    QByteArray body;
    const char *from;
    const char *expected;
    const char *logLine;
};

// WebConsoleTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WebConsolePages : public WebConsoleTest, public ::testing::WithParamInterface<PageCase>
{
};

TEST_P(WebConsolePages, AnswersWithThePage)
{
    const PageCase &c = GetParam();
    const QByteArray answer = ask(c.body, QHostAddress(QString::fromLatin1(c.from)));
    EXPECT_TRUE(answer.contains(c.expected)) << answer.toStdString();
    // The list is searched for a whole message, not a part, so the log line of a case has to be
    // complete.
    EXPECT_TRUE(logMessages().contains(QString::fromLatin1(c.logLine))) << logMessages().join(u'|').toStdString();
}

// Tells the login page from the station page, which carries its token in a WEBPASSWORD field with
// a value.
const char *const LOGIN_FORM = "<input type='password' name='WEBPASSWORD'>\r\n<br><br><br>\r\n"
                               "<input type='submit' name='Submit' value='submit'>\r\n"
                               "</form></td></tr></table></center>\r\n";

// The Refusal case sends a valid name and password, yet its log line has no name: the address
// alone decides. From an allowed address the name is logged as typed, even when the login fails.
INSTANTIATE_TEST_SUITE_P(
    Pages, WebConsolePages,
    ::testing::Values(
        PageCase{"Refusal", "WEBUSERNAME=ana&WEBPASSWORD=open+sesame", "127.0.0.3",
                 "\r\nYour computer does not have access to KUV web <br>\r\nIP Address 127.0.0.3\r\n</body>",
                 "Web access from :  / IP : 127.0.0.3 is not allowed"},
        PageCase{"LeadingSpaceInTheListDoesNotMatch", "", "127.0.0.6",
                 "IP Address 127.0.0.6", "Web access from :  / IP : 127.0.0.6 is not allowed"},
        PageCase{"NothingGivesLogin", "", "127.0.0.2", LOGIN_FORM, "Web access :  / IP : 127.0.0.2"},
        PageCase{"ActionWithoutUserIsAnError", "ACTION=1", "127.0.0.2", "\r\nPage error <br></body>",
                 "Web access :  / IP : 127.0.0.2"},
        PageCase{"WrongPasswordGivesLogin", "WEBUSERNAME=ana&WEBPASSWORD=open", "127.0.0.2", LOGIN_FORM,
                 "Web access : ana / IP : 127.0.0.2"},
        PageCase{"NameIsCaseSensitive", "WEBUSERNAME=ANA&WEBPASSWORD=open+sesame", "127.0.0.2", LOGIN_FORM,
                 "Web access : ANA / IP : 127.0.0.2"},
        PageCase{"PasswordWithSpaceLogsIn", "WEBUSERNAME=ana&WEBPASSWORD=open+sesame", "127.0.0.2",
                 "<input type='submit' name='SUBMIT' value='Refresh'>", "Web access : ana / IP : 127.0.0.2"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WebConsoleTest, PostInTwoPiecesIsAnsweredOnceComplete)
{
    const QByteArray request = post("WEBUSERNAME=ana&WEBPASSWORD=open+sesame");
    // The cut falls inside the body: the last 12 bytes are "=open+sesame", so the first piece has
    // the full header and 27 of 39 body bytes. Answering at that point would give the login page
    // instead of the stations.
    const QByteArray answer = exchange(ALLOWED, {request.left(request.size() - 12), request.right(12)});
    EXPECT_TRUE(answer.contains("value='Refresh'")) << answer.toStdString();
}

TEST_F(WebConsoleTest, PageCarriesASessionTokenBoundToUserAndAddress)
{
    const QString token = tokenOf(ask("WEBUSERNAME=ana&WEBPASSWORD=open+sesame"));
    ASSERT_EQ(token.size(), 64);
    EXPECT_FALSE(ask("WEBUSERNAME=ana&WEBPASSWORD=open+sesame").contains(PASSWORD.toLatin1()));
    // The token stands where the password stood, and is sent back from the same address first to
    // show that it works.
    const QByteArray again = "ACTION=1&SUBMIT=Refresh&WEBUSERNAME=ana&WEBPASSWORD=" + token.toLatin1();
    EXPECT_TRUE(ask(again).contains("value='Refresh'"));
    // The same token from another allowed address gets the login form, so it is tied to the
    // address and not just to the list.
    EXPECT_TRUE(ask(again, ALSO_ALLOWED).contains(LOGIN_FORM));
    // Exactly IDLE_SECONDS without a request is already too long. This step comes last because it
    // ends the session the lines above need.
    clock.setNow(clock.now().addSecs(WebSessions::IDLE_SECONDS));
    EXPECT_TRUE(ask(again).contains(LOGIN_FORM));
}

TEST_F(WebConsoleTest, OversizedRequestIsDroppedAndOthersAreAnswered)
{
    // Only 3 of the 70000 announced bytes are sent, so the server closes without the body ever
    // arriving, and sends no answer. The next request shows that it still serves others.
    EXPECT_TRUE(sendUntilClosed("POST / HTTP/1.1\r\nContent-Length: 70000\r\n\r\nA=1").isEmpty());
    EXPECT_TRUE(ask("").contains(LOGIN_FORM));
}

TEST_F(WebConsoleTest, StalledRequestIsDroppedAfterTheTimeout)
{
    // 50 bytes are announced and 3 sent: the length is acceptable, so the request stays incomplete
    // until the 100 ms are over.
    console.setRequestTimeout(100);
    EXPECT_TRUE(sendUntilClosed("POST / HTTP/1.1\r\nContent-Length: 50\r\n\r\nA=1").isEmpty());
}

// A browser that connects and sends nothing is closed at the deadline too.
TEST_F(WebConsoleTest, AConnectionThatSendsNothingIsClosedAtTheTimeout)
{
    // Has to be set before connecting, since here no data ever arrives that could start the
    // deadline.
    console.setRequestTimeout(100);
    const auto socket = connectFrom(ALLOWED);
    QSignalSpy closed(socket.get(), &QTcpSocket::disconnected);
    EXPECT_TRUE(closed.wait(WAIT_MS));
    EXPECT_TRUE(socket->readAll().isEmpty());
}

TEST_F(WebConsoleTest, WrongPasswordsPastTheBudgetHoldTheirPageButNotAnothersLogin)
{
    FailureBudget::Limits limits;
    // The hold must be long enough for the other login to finish within it, and shorter than the
    // wait further down.
    limits.firstHoldMs = 3000;
    console.failureBudget().setLimits(limits);
    const QByteArray wrong = post("WEBUSERNAME=ana&WEBPASSWORD=guess");
    // Uses up the failures that are answered without a hold; each still gets the normal login
    // form.
    for (int i = 0; i < FailureBudget::FREE_FAILURES; ++i)
        ASSERT_TRUE(exchange(ALLOWED, {wrong}).contains(LOGIN_FORM)) << i;

    // The sixth is held; ana's own login from another browser is answered meanwhile.
    QStringList order;
    // Both sockets stay open side by side, and their disconnects write down which was answered
    // first.
    const auto guess = connectFrom(ALLOWED);
    QObject::connect(guess.get(), &QTcpSocket::disconnected, [&] { order.append(u"guess"_s); });
    QSignalSpy arrived(&web, &Server::DataArrival);
    guess->write(wrong);
    // Makes sure the wrong guess is with the server before the real login is sent; otherwise the
    // order would prove nothing.
    ASSERT_TRUE(arrived.wait(WAIT_MS));
    const auto real = connectFrom(ALSO_ALLOWED);
    QObject::connect(real.get(), &QTcpSocket::disconnected, [&] { order.append(u"real"_s); });
    real->write(post("WEBUSERNAME=ana&WEBPASSWORD=open+sesame"));

    // Up to 15 seconds, well beyond the hold of 3.
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return order.size() == 2; }, 3 * WAIT_MS));
    EXPECT_EQ(order, (QStringList{u"real"_s, u"guess"_s}));
    EXPECT_FALSE(tokenOf(real->readAll()).isEmpty());
    // The held guess is delayed, not dropped: it ends with the same login form as the others.
    EXPECT_TRUE(guess->readAll().contains(LOGIN_FORM));
}

TEST_F(WebConsoleTest, StartAndStopRunTheStationOperationsAsTheWebUser)
{
    const qint64 id = addStation(u"PC1"_s, u"127.0.0.5"_s,
                                 {{PcColumn::RATEPERHOUR, 30}, {PcColumn::SETMIN, 60}});
    // ADDSELECT=0 leaves the 5 in ADDITIONAL out, so the station starts with its SETMIN as
    // START60, not START65. The rate field is named RH followed by the station's name.
    logInAndAsk("PCNO=PC1&SUBMIT=Start&ADDSELECT=0&ADDITIONAL=5&RHPC1=30");
    ASSERT_FALSE(sender.datagrams().isEmpty());
    EXPECT_EQ(sender.datagrams().last(), "START60");
    EXPECT_FALSE(station(id).value(u"START"_s).isNull());
    // Half an hour passes on the test clock, and Tick lets the operations take note of it before
    // the stop.
    clock.setNow(clock.now().addSecs(30 * 60));
    operations.Tick();
    logInAndAsk("PCNO=PC1&SUBMIT=Stop");
    EXPECT_EQ(sender.datagrams().last(), "LOCK");
    ASSERT_EQ(usageRecords().size(), 1);
    // The usage is recorded under the name of the web login.
    EXPECT_EQ(usageRecords().first().value(u"ADMIN"_s).toString(), u"ana"_s);
}

// The page's Transfer comes back as soon as the rows have moved; a Stop of the target in the
// moment before its START says that it follows the transfer, and does.
TEST_F(WebConsoleTest, AStopDuringATransferSaysItFollowsTheTransfer)
{
    // The delay has to outlast the login and the Stop sent below; if the transfer were over by
    // then, the page would have no reason to say it is busy.
    operations.setTransferStartDelay(200);
    const qint64 source = addStationInUse(u"PC1"_s, 10, {{PcColumn::SETMIN, 60}, {PcColumn::USED, 10},
                                                          {PcColumn::REMAIN, 50}});
    const qint64 target = addStation(u"PC2"_s, u"127.0.0.6"_s);
    logInAndAsk("PCNO=PC1&SUBMIT=Transfer&TRANSFERCOMPUTER=PC2");
    EXPECT_TRUE(station(source).value(u"START"_s).isNull());

    const QByteArray page = logInAndAsk("PCNO=PC2&SUBMIT=Stop");

    EXPECT_TRUE(page.contains("PC2 is busy in a running transfer: the operation follows when it is over."));
    ASSERT_TRUE(ProgramProcess::waitUntil([&] { return station(target).value(u"START"_s).isNull(); }, WAIT_MS));
    // LOCK goes to the station left, START50 hands over the 60 minutes less 10 used, and the last
    // LOCK is the queued Stop. Any other order would mean that the Stop overtook the transfer.
    EXPECT_EQ(sender.datagrams(), (QList<QByteArray>{"LOCK", "START50", "LOCK"}));
}

TEST_F(WebConsoleTest, BadRateOrMinutesAreRefusedWithAMessage)
{
    const qint64 id = addStation(u"PC1"_s, u"127.0.0.5"_s, {{PcColumn::RATEPERHOUR, 30}});
    // 70000 lies above the largest accepted rate, 32767. The request must fail as a whole, so no
    // datagram goes out and START stays null.
    const QByteArray rate = logInAndAsk("PCNO=PC1&SUBMIT=Start&RHPC1=70000");
    EXPECT_TRUE(rate.contains("The rate per hour must be a whole number from 0 to 32767."));
    // ADDSELECT=1 brings the ADDITIONAL field into play, so its text is checked here.
    const QByteArray minutes = logInAndAsk("PCNO=PC1&SUBMIT=Start&ADDSELECT=1&ADDITIONAL=ten");
    EXPECT_TRUE(minutes.contains("The minutes must be a number."));
    EXPECT_TRUE(sender.datagrams().isEmpty());
    EXPECT_TRUE(station(id).value(u"START"_s).isNull());
}

TEST_F(WebConsoleTest, UpdateChangesWritesTheRowsFieldsAndValuesAreEscaped)
{
    const qint64 id = addStation(u"<b>1"_s, u"127.0.0.5"_s, {{PcColumn::SETMIN, 0}});
    // Field names contain the station's name, so its markup is percent-encoded in them too. RH
    // goes to RATEPERHOUR, IM to SETMIN, and an empty LM leaves PAUSEMIN at 0.
    const QByteArray page = logInAndAsk("PCNO=%3Cb%3E1&SUBMIT=Update+Changes&RH%3Cb%3E1=25&LM%3Cb%3E1=&IM%3Cb%3E1=90");
    EXPECT_EQ(station(id).value(u"RATEPERHOUR"_s).toDouble(), 25);
    EXPECT_EQ(station(id).value(u"PAUSEMIN"_s).toDouble(), 0);
    EXPECT_EQ(station(id).value(u"SETMIN"_s).toDouble(), 90);
    // The name must come back only in its escaped form, both as the option's value and as its
    // text.
    EXPECT_FALSE(page.contains("<b>1"));
    EXPECT_TRUE(page.contains("<option value='&lt;b&gt;1'>&lt;b&gt;1</option>"));
}

TEST_F(WebConsoleTest, ReportHasSubtotalsPerAdministratorAndTheGrossTotal)
{
    // Stores a paid usage with no member, the kind that the report's PAID and TYPEUSER choices
    // below select.
    const auto record = [this](const char *pc, const char *admin, const char *start, double amount) {
        exec(u"INSERT INTO ACCOUNTING (PCNO, ADMIN, START, USEDMINS, AMOUNT, PAID, MEMBERFLAG) "
             "VALUES (?, ?, ?, 10, ?, 1, 0)"_s,
             {QString::fromLatin1(pc), QString::fromLatin1(admin), QString::fromLatin1(start), amount});
    };
    record("PC1", "bob", "2026-12-13 09:00:00", 10.5);
    record("PC2", "ana", "2026-12-13 09:30:00", 4.25);
    record("PC1", "ana", "2026-12-13 10:00:00", 2.0);
    record("PC1", "ana", "2026-12-14 10:00:00", 99.0); // outside the period
    // The dates are month first, with '/' and ':' percent-encoded; the period runs to the last
    // second of the 13th, so the record of the 14th falls outside.
    const QByteArray report = logInAndAsk(
        "SUBMIT=Display+Report&ORDERBY=ADMIN&TYPEUSER=0&PAID=PAID&"
        "FROMDATE=12%2F13%2F2026+12%3A00%3A00+AM&FROMTO=12%2F13%2F2026+11%3A59%3A59+PM");
    const QString text = QString::fromLatin1(report);
    // Captures an administrator's name and subtotal. The name is a single word, so the GROSS TOTAL
    // label with its blank does not match.
    static const QRegularExpression subtotal(u"<td nowrap width='10%'>(\\w+) : </td>\r\n<td nowrap width='14%' align='right'><b>([0-9.]+)</b>"_s);
    QStringList totals;
    for (auto it = subtotal.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        totals << m.captured(1) + u'='  + m.captured(2);
    }
    // ana has 4.25 + 2.00 = 6.25 and bob 10.50, together 16.75. ana comes first although bob's
    // record is the oldest, because the report is ordered by ADMIN.
    EXPECT_EQ(totals, (QStringList{u"ana=6.25"_s, u"bob=10.50"_s}));
    EXPECT_TRUE(text.contains(u"GROSS TOTAL : </td>\r\n<td nowrap width='14%' align='right'><b>16.75</b>"_s));
}

TEST_F(WebConsoleTest, ReportRefusesChoicesOutsideTheLists)
{
    // Each row has one wrong choice and is otherwise valid: the order column, the user type, the
    // paid filter and the start date in turn. A refusal can thus be traced to that field.
    const QByteArray cases[] = {
        "ORDERBY=ADMIN%3BDROP+TABLE+ACCOUNTING&TYPEUSER=0&PAID=PAID&FROMDATE=12%2F13%2F2026&FROMTO=12%2F13%2F2026",
        "ORDERBY=ADMIN&TYPEUSER=0+OR+1%3D1&PAID=PAID&FROMDATE=12%2F13%2F2026&FROMTO=12%2F13%2F2026",
        "ORDERBY=ADMIN&TYPEUSER=0&PAID=ALL&FROMDATE=12%2F13%2F2026&FROMTO=12%2F13%2F2026",
        "ORDERBY=ADMIN&TYPEUSER=0&PAID=PAID&FROMDATE=%23yesterday%23&FROMTO=12%2F13%2F2026",
    };
    for (const QByteArray &fields : cases) {
        const QByteArray page = logInAndAsk("SUBMIT=Display+Report&" + fields);
        // A refused report still shows the page with its heading, but no totals.
        EXPECT_TRUE(page.contains("COMPUTER USAGE REPORT")) << fields.toStdString();
        EXPECT_FALSE(page.contains("GROSS TOTAL")) << fields.toStdString();
    }
    // COUNT(*) yields a row even for an empty table, so an empty result here would mean the table
    // can no longer be read.
    EXPECT_FALSE(rowsOf(u"SELECT COUNT(*) FROM ACCOUNTING"_s, {}).isEmpty());
}

TEST_F(WebConsoleTest, StationRowShowsItsNumbersAsStored)
{
    addStationInUse(u"PC1"_s, 25.5,
                    {{PcColumn::RATEPERHOUR, 20}, {PcColumn::USED, 25.5}, {PcColumn::REMAIN, 34.5},
                     {PcColumn::SETMIN, 60}, {PcColumn::PAUSEMIN, 1.25}, {PcColumn::ADVPAY, -3}});
    const QByteArray page = logInAndAsk("SUBMIT=Refresh");
    // Only the bill is computed and cut to two decimals. The other cells repeat the stored numbers
    // without rounding or padding: 25.5 stays 25.5, 60 has no decimals and -3 keeps its sign.
    const char *const cells[] = {
        // What the stop charges: 26 minutes less 1.25 paused gives 25, at 20 an hour 8.3333.
        "<td width=5% align=center nowrap><font size='2' color =''>8.33</font> </td>",
        "<td width=5% nowrap><input type='text' name='RHPC1' value='20' size='4'> </td>",
        "<td width=5% nowrap align=center><font size='2' color =''>25.5</font> </td>",
        "<td width=5% nowrap><input type='text' name='LMPC1' value='1.25' size='4'> </td>",
        "<td width=5% nowrap align=center><font size='2' color =''>34.5</font> </td>",
        "<td width=5% nowrap align=center><font size='2' color =''>60</font></td>",
        "<td width=10% align=center nowrap><font size='2' color =''>-3</font> </td>",
    };
    for (const char *cell : cells)
        EXPECT_TRUE(page.contains(cell)) << cell << "\n" << page.toStdString();
}

// A café used only through the web console: an administrator's clear-text password from an
// older release is stored as a hash at its first web login, which goes on working.
TEST_F(WebConsoleTest, LoginRewritesAClearTextPasswordAsAHash)
{
    exec(u"INSERT INTO USERS (USERNAME, PASSWORD) VALUES ('old', 'plain pw')"_s);
    // Reads the column anew at each call, so the value before and after a login can be compared.
    const auto stored = [this] {
        return rowOf(u"SELECT PASSWORD FROM USERS WHERE USERNAME = 'old'"_s, {})[u"PASSWORD"_s].toString();
    };
    // A failed login must leave the stored text as it was; only a correct password may be replaced
    // by its hash.
    EXPECT_TRUE(tokenOf(ask("WEBUSERNAME=old&WEBPASSWORD=wrong")).isEmpty());
    EXPECT_EQ(stored(), u"plain pw"_s);

    EXPECT_FALSE(tokenOf(ask("WEBUSERNAME=old&WEBPASSWORD=plain+pw")).isEmpty());
    EXPECT_TRUE(isPasswordHash(stored())) << stored().toStdString();
    EXPECT_TRUE(verifyPassword(stored(), u"plain pw"_s));
    // By now the hash is stored, so this login goes through the hash and not the clear text.
    EXPECT_FALSE(tokenOf(ask("WEBUSERNAME=old&WEBPASSWORD=plain+pw")).isEmpty());
}

// A member who has run past the minutes of the account shows what is owed beside the login
// name: the balance less what the running usage has used so far.
TEST_F(WebConsoleTest, StationRowShowsTheMinutesAMemberOwes)
{
    // bob's balance of -10 less the 5 minutes used makes 15 owed. cy has 30 less 5 left and owes
    // nothing. dee has bob's balance but an INITIALTIME of 0, and is shown without a debt.
    exec(u"INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, INITIALTIME) VALUES "
         "('bob', 'x', -10, 60), ('cy', 'x', 30, 60), ('dee', 'x', -10, 0)"_s);
    // All three rows are open-ended and alike, with 999999 less 5 remaining, so the difference on
    // the page comes from the accounts.
    for (const auto &[pcNo, member] : {std::pair{u"PC1"_s, u"bob"_s}, std::pair{u"PC2"_s, u"cy"_s},
                                       std::pair{u"PC3"_s, u"dee"_s}})
        addStationInUse(pcNo, 5, {{PcColumn::USED, 5}, {PcColumn::SETMIN, 999999},
                                  {PcColumn::REMAIN, 999994}, {PcColumn::MEMBER, member},
                                  {PcColumn::MEMBERFLAG, 1}});
    const QByteArray page = logInAndAsk("SUBMIT=Refresh");
    const char *const cells[] = {
        "<td width=8% nowrap><font size='2' color =''>bob (owes 15 min)</font> </td>",
        "<td width=8% nowrap><font size='2' color =''>cy</font> </td>",
        "<td width=8% nowrap><font size='2' color =''>dee</font> </td>",
    };
    for (const char *cell : cells)
        EXPECT_TRUE(page.contains(cell)) << cell << "\n" << page.toStdString();
}

// A station whose customer calls the staff stands out on the page until the call is
// acknowledged; the others stay as they always were.
TEST_F(WebConsoleTest, ACallingStationIsMarkedUntilAcknowledged)
{
    // Two idle stations, so that a count of exactly one marked row shows the other was left alone.
    addStation(u"PC1"_s, u"127.0.0.5"_s, {{PcColumn::STATUS, u"STOP"_s}});
    addStation(u"PC2"_s, u"127.0.0.6"_s, {{PcColumn::STATUS, u"STOP"_s}});
    const char *const callingRow = "<tr bgcolor=#FFC83D>";
    // The mark is added behind the station's own status, which stays readable.
    const char *const callingStatus = "<td width=10% nowrap><font size='2' color =''>STOP CALLS STAFF</font> </td>";
    ASSERT_EQ(calls.call(u"PC2"_s), StationCalls::Outcome::Noted);
    QByteArray page = logInAndAsk("SUBMIT=Refresh");
    EXPECT_EQ(page.count(callingRow), 1) << page.toStdString();
    EXPECT_EQ(page.count(callingStatus), 1) << page.toStdString();

    calls.acknowledge(u"PC2"_s);
    // Asks for a new page, as the one above was built before the call was acknowledged.
    page = logInAndAsk("SUBMIT=Refresh");
    EXPECT_FALSE(page.contains(callingRow));
    EXPECT_FALSE(page.contains("CALLS STAFF"));
}

} // namespace
