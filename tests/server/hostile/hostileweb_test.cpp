// Hostile texts in the web console's forms (real connections on 127.0.0.x): an
// administrator and a station whose names hold them work as typed, the same texts as an
// attack in a name, password, station number, field name or report choice are refused, and
// a session token is worth nothing from another address, for another user, altered or
// expired. No table changes beyond what the request itself asks.

#include "hostiletexts.h"

#include "common/getvarini.h"
#include "common/logtext.h"
#include "common/passwordhash.h"
#include "server/comms/server/server.h"
#include "server/web/webconsole.h"
#include "server/web/websessions.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Both are loopback addresses, but only ALLOWED is written to the ALLOWEDHOSTS line in SetUp, so a
// client bound to OUTSIDE stands for a computer that is not on the list.
const QHostAddress ALLOWED(u"127.0.0.2"_s);
const QHostAddress OUTSIDE(u"127.0.0.3"_s);
const QString PASSWORD = u"open sesame"_s;
constexpr int WAIT_MS = 5000;
// Fragments that tell the answered pages apart: the empty password field of the login form, the
// button of the stations page and the text sent to a computer without access.
const QByteArray LOGIN_FORM = "<input type='password' name='WEBPASSWORD'>";
const QByteArray STATION_PAGE = "value='Refresh'";
const QByteArray REFUSAL = "Your computer does not have access to KUV web";

// Encodes the ISO-8859-1 bytes, not UTF-8: "ñ" goes out as %F1 and "o'brien" as o%27brien. Any &
// or = in a text is encoded as well, so it cannot split the form into other fields.
QByteArray encoded(const QString &text)
{
    return text.toLatin1().toPercentEncoding();
}

class HostileWebTest : public ::testing::Test, public StationFixture
{
protected:
    // Port 0 lets the system pick a free port, which ask() reads back through ServerPort(). The
    // context holds a pointer to varIni, so that member must live as long as the context is used.
    void SetUp() override
    {
        QFile ini(cafe.folder() + u"/var.ini"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("ALLOWEDHOSTS=127.0.0.2\n");
        ini.close();
        varIni.ReadFile(ini.fileName());
        context.varIni = &varIni;
        addAdministrator(u"ana"_s, PASSWORD);
        addAdministrator(u"ben"_s, PASSWORD);
        pc1 = addStation(u"PC1"_s, u"127.0.0.5"_s, {{PcColumn::RATEPERHOUR, 30}, {PcColumn::SETMIN, 60}});
        ASSERT_TRUE(web.StartServer(0, u"127.0.0.1"_s));
    }

    void addAdministrator(const QString &name, const QString &password)
    {
        // Name and hash are bound as values, so a name with quotes or SQL in it is stored exactly
        // as given.
        exec(u"INSERT INTO USERS (USERNAME, PASSWORD) VALUES (?, ?)"_s, {name, hashPassword(password)});
    }

    // The form `body` posted from `from`; the whole answer up to the server's close.
    QByteArray ask(const QByteArray &body, const QHostAddress &from = ALLOWED)
    {
        QTcpSocket socket;
        // Binding the client end decides which address the server sees as the sender; port 0 takes
        // any free one.
        EXPECT_TRUE(socket.bind(from, 0));
        socket.connectToHost(QHostAddress(u"127.0.0.1"_s), quint16(web.ServerPort()));
        EXPECT_TRUE(socket.waitForConnected(WAIT_MS));
        // Created before the request is written, so that the close is recorded however soon it
        // comes. The close also marks the end of the answer, which is why readAll() can then take
        // the whole page.
        QSignalSpy closed(&socket, &QTcpSocket::disconnected);
        socket.write("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                     "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        EXPECT_TRUE(closed.wait(WAIT_MS));
        return socket.readAll();
    }

    // Returns the session token, which the answered page carries in the same WEBPASSWORD field
    // that took the password. A page without a filled-in field, such as the login form, gives an
    // empty string.
    QString logIn(const QString &user, const QString &password)
    {
        static const QRegularExpression field(u"name='WEBPASSWORD' value='([^']*)'"_s);
        const QByteArray page = ask("WEBUSERNAME=" + encoded(user) + "&WEBPASSWORD=" + encoded(password));
        return field.match(QString::fromLatin1(page)).captured(1);
    }

    // Posts as a logged-in page does: with ACTION=1, and with the token where logIn() sends the
    // password. Passing another user or address shows what a token is worth outside its own
    // session.
    QByteArray askAs(const QString &token, const QByteArray &fields, const QString &user = u"ana"_s,
                     const QHostAddress &from = ALLOWED)
    {
        return ask("ACTION=1&WEBUSERNAME=" + encoded(user) + "&WEBPASSWORD=" + encoded(token) + "&" + fields,
                   from);
    }

    qint64 count(const char *table) const
    {
        return rowOf(u"SELECT COUNT(*) AS N FROM "_s + QLatin1String(table), {})[u"N"_s].toLongLong();
    }

    // Compares numbers of rows only; a changed value inside a row does not show, so the tests
    // check the station's columns separately.
    QList<qint64> tableSizes() const
    {
        return {count("USERS"), count("PC"), count("ACCOUNTING"), count("MEMBERS")};
    }

    getvarini varIni;
    Server web;
    // Must be declared after web, which it is built on; members are destroyed in reverse order, so
    // the console also goes first.
    WebConsole console{web, context, operations};
    qint64 pc1 = 0;
};

class HostileWebText : public HostileWebTest, public ::testing::WithParamInterface<HostileText>
{
};

TEST_P(HostileWebText, AnAdministratorNamedSoLogsInAsTyped)
{
    const QString text = GetParam().text;
    addAdministrator(text, text);
    // Taken after the administrator is added, so the comparison at the end covers the login and
    // the page request alone.
    const QList<qint64> before = tableSizes();
    const QString token = logIn(text, text);
    // A refused login would give an empty token, so the length tells the two outcomes apart.
    EXPECT_EQ(token.size(), 64);
    EXPECT_TRUE(askAs(token, "SUBMIT=Refresh", text).contains(STATION_PAGE));
    // The activity log shows the name with its control characters escaped.
    EXPECT_TRUE(logMessages().contains(u"Web access : "_s + logText(text) + u" / IP : 127.0.0.2"_s));
    EXPECT_EQ(tableSizes(), before);
}

// Tries the text in three places: as the name beside a valid password, as ana's password, and as
// ana's session token on a request to start PC1. The + in open+sesame is the form encoding of a
// space.
TEST_P(HostileWebText, AsANameOrPasswordIsRefused)
{
    const QString text = GetParam().text;
    const QList<qint64> before = tableSizes();
    EXPECT_TRUE(ask("WEBUSERNAME=" + encoded(text) + "&WEBPASSWORD=open+sesame").contains(LOGIN_FORM));
    EXPECT_TRUE(ask("WEBUSERNAME=ana&WEBPASSWORD=" + encoded(text)).contains(LOGIN_FORM));
    EXPECT_TRUE(askAs(text, "PCNO=PC1&SUBMIT=Start").contains(LOGIN_FORM));
    EXPECT_TRUE(sender.datagrams().isEmpty());
    EXPECT_EQ(tableSizes(), before);
}

TEST_P(HostileWebText, AStationNamedSoIsUpdatedThroughItsFieldNames)
{
    const QString text = GetParam().text;
    // SETMIN starts at 0 so that the 90 posted below shows as a change; PC1 is left out of the
    // request and serves as the comparison.
    const qint64 id = addStation(text, u"127.0.0.6"_s, {{PcColumn::SETMIN, 0}});
    const QList<qint64> before = tableSizes();
    const QVariantMap other = station(pc1);
    const QByteArray name = encoded(text);
    // The station's name is part of the field names: for "o'brien" the rate arrives as
    // RHo%27brien=25. RH ends up in RATEPERHOUR and IM in SETMIN, while LM is sent empty.
    const QByteArray page = askAs(logIn(u"ana"_s, PASSWORD), "PCNO=" + name + "&SUBMIT=Update+Changes&RH" + name
                                                                 + "=25&LM" + name + "=&IM" + name + "=90");
    EXPECT_TRUE(page.contains(STATION_PAGE));
    EXPECT_EQ(station(id)[u"PCNO"_s].toString(), text);
    EXPECT_EQ(station(id)[u"RATEPERHOUR"_s].toDouble(), 25);
    EXPECT_EQ(station(id)[u"SETMIN"_s].toDouble(), 90);
    // Matters for the markup text, whose station name is shown on this page: its tag must not come
    // back as typed.
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_EQ(station(pc1), other);
    EXPECT_EQ(tableSizes(), before);
}

TEST_P(HostileWebText, AsAStationNumberFieldNameOrReportChoiceChangesNothing)
{
    const QString text = GetParam().text;
    // A paid record on the day the first two report choices ask for, so that a missing total comes
    // from the hostile choice and not from an empty table.
    exec(u"INSERT INTO ACCOUNTING (PCNO, ADMIN, START, USEDMINS, AMOUNT, PAID, MEMBERFLAG) "
         "VALUES ('PC1', 'ana', '2026-12-13 09:00:00', 10, 5, 1, 0)"_s);
    const QList<qint64> before = tableSizes();
    const QVariantMap row = station(pc1);
    const QString token = logIn(u"ana"_s, PASSWORD);
    const QByteArray t = encoded(text);
    EXPECT_TRUE(askAs(token, "PCNO=" + t + "&SUBMIT=Start&ADDSELECT=0&ADDITIONAL=5").contains(STATION_PAGE));
    EXPECT_TRUE(askAs(token, "PCNO=PC1&SUBMIT=Start&RHPC1=" + t + "&ADDSELECT=1&ADDITIONAL=" + t)
                    .contains(STATION_PAGE));
    // RHPC1=30 repeats the rate PC1 already has. If RH with the text (5) or RHPC1 with a quote
    // after it (7) were taken for PC1's field, the rate checked below would no longer be 30.
    EXPECT_TRUE(askAs(token, "PCNO=PC1&SUBMIT=Update+Changes&RHPC1=30&LMPC1=0&" + t + "=1&RH" + t + "=5&RHPC1%27=7")
                    .contains(STATION_PAGE));
    // Puts the text in the sort order, then in the user type and paid filter, then in both dates,
    // with ordinary values in the other fields; %2F is an encoded slash.
    const QByteArray choices[] = {
        "ORDERBY=" + t + "&TYPEUSER=0&PAID=PAID&FROMDATE=12%2F13%2F2026&FROMTO=12%2F13%2F2026",
        "ORDERBY=ADMIN&TYPEUSER=" + t + "&PAID=" + t + "&FROMDATE=12%2F13%2F2026&FROMTO=12%2F13%2F2026",
        "ORDERBY=ADMIN&TYPEUSER=0&PAID=PAID&FROMDATE=" + t + "&FROMTO=" + t,
    };
    for (const QByteArray &choice : choices) {
        const QByteArray report = askAs(token, "SUBMIT=Display+Report&" + choice);
        // The report page itself must still be answered, with its heading but no total.
        EXPECT_TRUE(report.contains("COMPUTER USAGE REPORT")) << choice.toStdString();
        EXPECT_FALSE(report.contains("GROSS TOTAL")) << choice.toStdString();
    }
    EXPECT_TRUE(sender.datagrams().isEmpty());
    EXPECT_EQ(station(pc1)[u"START"_s], row[u"START"_s]);
    EXPECT_EQ(station(pc1)[u"RATEPERHOUR"_s].toDouble(), 30);
    EXPECT_EQ(tableSizes(), before);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileWebText, ::testing::ValuesIn(hostileTexts()),
                         [](const auto &info) { return hostileName(info); });

struct TokenCase {
    const char *name;
    QHostAddress from;
    const char *user;
    bool altered;
    qint64 idleSeconds;
    // A fragment the answered page must contain, REFUSAL or LOGIN_FORM.
    QByteArray answer;
};

void PrintTo(const TokenCase &c, std::ostream *os)
{
    *os << c.name;
}

class SessionTokens : public HostileWebTest, public ::testing::WithParamInterface<TokenCase>
{
};

TEST_P(SessionTokens, AStolenOrStaleTokenStartsNothing)
{
    const TokenCase &c = GetParam();
    QString token = logIn(u"ana"_s, PASSWORD);
    ASSERT_EQ(token.size(), 64);
    // Swaps the first character for a different digit, whatever it was, so the token keeps its
    // length of 64 but is never the one given out.
    if (c.altered)
        token[0] = token[0] == u'0' ? u'1' : u'0';
    // Moved only after the login, so the session has been idle for exactly this long when the
    // request arrives.
    clock.setNow(clock.now().addSecs(c.idleSeconds));
    const QByteArray page = askAs(token, "PCNO=PC1&SUBMIT=Start&ADDSELECT=0&ADDITIONAL=5",
                                  QString::fromLatin1(c.user), c.from);
    EXPECT_TRUE(page.contains(c.answer)) << page.toStdString();
    EXPECT_TRUE(sender.datagrams().isEmpty());
    // addStation set no START for PC1, so a value here would mean that the request began a
    // session.
    EXPECT_TRUE(station(pc1)[u"START"_s].isNull());
}

// Each case departs from a valid request in one point only. The expired one waits exactly
// IDLE_SECONDS, so the limit itself already counts as expired.
INSTANTIATE_TEST_SUITE_P(
    Web, SessionTokens,
    ::testing::Values(TokenCase{"from_outside_allowed_hosts", OUTSIDE, "ana", false, 0, REFUSAL},
                      TokenCase{"for_another_user", ALLOWED, "ben", false, 0, LOGIN_FORM},
                      TokenCase{"altered", ALLOWED, "ana", true, 0, LOGIN_FORM},
                      TokenCase{"expired", ALLOWED, "ana", false, WebSessions::IDLE_SECONDS, LOGIN_FORM}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
