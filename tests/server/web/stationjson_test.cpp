// The link fields of a station in the API: what the server last heard from it, or nulls.

#include "server/stations/pcrow.h"
#include "server/stations/stationlinks.h"
#include "server/web/api/stationjson.h"

#include <QJsonValue>

#include <gtest/gtest.h>

#include <functional>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

// Feeds a StationLinks with reports, a refusal or a failed contact, then compares the link fields
// stationJson writes for that station. The moment is fixed, so the expected last_heard text is a
// constant.
const QDateTime HEARD(QDate(2026, 12, 13), QTime(10, 0, 5));
const QString IP = u"127.0.0.71"_s;

// A positive offset puts the station's clock ahead of the time the server heard it, and comes back
// as clock_offset_seconds.
StationStateReport frozenReport(qint64 offsetSeconds)
{
    StationStateReport report;
    report.shows = StationStateReport::Shows::Frozen;
    report.clockMs = HEARD.toMSecsSinceEpoch() + offsetSeconds * 1000;
    return report;
}

struct LinkFieldsCase {
    const char *name;
    std::function<void(StationLinks &)> heard;
    QJsonValue link, reason, shows, lastHeard, offset;
};

// Null differs from the undefined value QJsonObject gives for a missing key, so an expected NONE
// also demands that the field is present. It must be defined above the table, which copies it
// during static initialisation.
const QJsonValue NONE(QJsonValue::Null);

// An offset of -3 seconds leaves the station online; 40 makes it refusing, though what it shows is
// still reported. A refusal carries no report, hence no shows or offset.
const LinkFieldsCase LINK_FIELDS_CASES[] = {
    {"NeverHeard", [](StationLinks &) {}, u"unknown"_s, NONE, NONE, NONE, NONE},
    {"Online", [](StationLinks &l) { l.reportAccepted(IP, frozenReport(-3), HEARD); },
     u"online"_s, NONE, u"frozen"_s, u"2026-12-13T10:00:05"_s, -3},
    {"RefusingClock", [](StationLinks &l) { l.reportAccepted(IP, frozenReport(40), HEARD); },
     u"refusing"_s, u"clock"_s, u"frozen"_s, u"2026-12-13T10:00:05"_s, 40},
    {"RefusedUnsigned", [](StationLinks &l) { l.refused(IP, StationLink::Reason::Unsigned, HEARD); },
     u"refusing"_s, u"unsigned"_s, NONE, u"2026-12-13T10:00:05"_s, NONE},
    {"Unreachable",
     [](StationLinks &l) {
         // Losing contact changes link and reason but keeps what the last report said.
         l.reportAccepted(IP, frozenReport(0), HEARD);
         l.unreachable(IP);
     },
     u"offline"_s, u"unreachable"_s, u"frozen"_s, u"2026-12-13T10:00:05"_s, 0},
};

class LinkFields : public ::testing::TestWithParam<LinkFieldsCase>
{
};

TEST_P(LinkFields, StationShowsItsLink)
{
    const LinkFieldsCase &c = GetParam();
    StationLinks links;
    c.heard(links);
    PcRow row;
    row.pcNo = u"PC01"_s;
    // The trailing blanks must not keep the row from its link, which is stored under the bare
    // address.
    row.ip = IP + u"  "_s;

    const QJsonObject station = stationJson(row, &links);
    EXPECT_EQ(station[u"link"_s], c.link);
    EXPECT_EQ(station[u"link_reason"_s], c.reason);
    EXPECT_EQ(station[u"shows"_s], c.shows);
    EXPECT_EQ(station[u"last_heard"_s], c.lastHeard);
    EXPECT_EQ(station[u"clock_offset_seconds"_s], c.offset);
}

INSTANTIATE_TEST_SUITE_P(StationJson, LinkFields, ::testing::ValuesIn(LINK_FIELDS_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
