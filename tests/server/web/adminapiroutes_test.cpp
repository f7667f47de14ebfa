// Every route the administration API answers is described in docs/openapi.yaml and
// documented in docs/api.md, and nothing is described that it does not answer.

#include "server/stations/stationoperations.h"
#include "server/web/api/adminapi.h"
#include "support/consolefixture.h"
#include "support/recordingstationsender.h"
#include "support/testpaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Both sides are brought to the same text, method, space and path pattern, so that checking the
// documents against the router is a plain lookup. The documents are read from the source tree,
// while the answered routes come from an AdminApi built over the fixture, without a request being
// made. A document that cannot be opened reads as empty text, which then shows up as missing
// routes. The last test asks the router itself how it matches concrete paths.
QString sourceFile(const QString &relative)
{
    QFile file(kuvSourceDir() + u"/"_s + relative);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// "POST /api/v1/members" for each operation under `paths:`.
QSet<QString> describedRoutes(const QString &yaml)
{
    // The indentation tells the levels apart: two spaces for a path, four for a method.
    // Reindenting the YAML would leave nothing found.
    static const QRegularExpression PATH(u"^  (/\\S+):$"_s);
    static const QRegularExpression METHOD(u"^    (get|post|put|delete|patch):$"_s);
    QSet<QString> routes;
    QString path;
    for (const QString &line : yaml.split(u'\n')) {
        // A path holds for the method lines below it until the next path, so one with get and post
        // yields two routes.
        if (const auto found = PATH.match(line); found.hasMatch())
            path = found.captured(1);
        else if (const auto method = METHOD.match(line); method.hasMatch() && !path.isEmpty())
            routes.insert(method.captured(1).toUpper() + u' ' + path);
    }
    return routes;
}

class AdminApiRoutes : public ::testing::Test, public ConsoleFixture
{
protected:
    // The order matters: the sender needs the fixture's status and tick, the operations need the
    // sender, and the API needs the operations.
    RecordingStationSender sender{status, tick};
    StationOperations operations{context, sender};
    AdminApi api{AdminApiServices{context, operations, nullptr}};

    QSet<QString> answeredRoutes() const
    {
        QSet<QString> routes;
        for (const ApiRouter::Route &route : api.router().routes())
            routes.insert(QString::fromLatin1(route.method) + u' ' + route.pattern);
        return routes;
    }
};

TEST_F(AdminApiRoutes, TheDescriptionHoldsExactlyTheAnsweredRoutes)
{
    const QSet<QString> described = describedRoutes(sourceFile(u"docs/openapi.yaml"_s));
    const QSet<QString> answered = answeredRoutes();
    // With no answered routes the first loop would check nothing and pass.
    ASSERT_FALSE(answered.isEmpty());
    for (const QString &route : answered)
        EXPECT_TRUE(described.contains(route)) << "not in openapi.yaml: " << route.toStdString();
    // Two loops instead of one set comparison let a failure name the route and the side that lacks
    // it.
    for (const QString &route : described)
        EXPECT_TRUE(answered.contains(route)) << "described but not answered: " << route.toStdString();
}

TEST_F(AdminApiRoutes, TheGuideShowsEveryRouteWithAnExample)
{
    const QString guide = sourceFile(u"docs/api.md"_s);
    for (const QString &route : answeredRoutes())
        EXPECT_TRUE(guide.contains(u"### "_s + route)) << "no section in api.md: " << route.toStdString();
    // The newline counts only a curl that begins a line, not one mentioned within a sentence.
    EXPECT_EQ(guide.count(u"### "_s), guide.count(u"\ncurl "_s)) << "a section without its curl example";
}

TEST_F(AdminApiRoutes, PathsAreMatchedSegmentBySegment)
{
    // A path known only under another method gives no route but sets otherMethod, as with GET on
    // start. An empty segment does not fill {pcno}, and an extra segment or a trailing slash
    // matches nothing.
    const struct {
        QByteArray method;
        QString path;
        QString pattern; // empty: no route
        QStringList params;
        bool otherMethod;
    } cases[] = {
        {"POST", u"/api/v1/stations/PC01/start"_s, u"/api/v1/stations/{pcno}/start"_s, {u"PC01"_s}, false},
        {"GET", u"/api/v1/stations/PC 01/bill"_s, u"/api/v1/stations/{pcno}/bill"_s, {u"PC 01"_s}, false},
        {"GET", u"/api/v1/stations/PC01/start"_s, QString(), {}, true},
        {"POST", u"/api/v1/stations//start"_s, QString(), {}, false},
        {"POST", u"/api/v1/stations/PC01/start/again"_s, QString(), {}, false},
        {"GET", u"/api/v1/stations/"_s, QString(), {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ApiRouter::Match match = api.router().match(c.method, c.path);
        // The route is null when nothing matched, so it is tested before its pattern is read.
        EXPECT_EQ(match.route ? match.route->pattern : QString(), c.pattern);
        EXPECT_EQ(match.params, c.params);
        EXPECT_EQ(match.otherMethod, c.otherMethod);
    }
}

} // namespace
