// The station list written straight out: byte for byte what QJsonDocument's compact form
// makes of the same values, for the texts and numbers that need care, and for a station's
// fields in their order.

#include "server/stations/pcrow.h"
#include "server/stations/stationlinks.h"
#include "server/web/api/compactjson.h"
#include "server/web/api/stationjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

QByteArray byQt(const JsonFields &fields)
{
    QJsonObject object;
    for (const auto &[key, value] : fields)
        object.insert(key, value);
    return QJsonDocument(QJsonArray{object, object}).toJson(QJsonDocument::Compact);
}

QByteArray byCompactJson(const JsonFields &fields)
{
    CompactJson json;
    json.beginArray();
    json.object(fields);
    json.object(fields);
    json.endArray();
    return json.take();
}

struct ValueCase {
    const char *name;
    QJsonValue value;
};

TEST(CompactJson, WritesWhatQJsonDocumentWrites)
{
    const ValueCase cases[] = {
        {"plain text", u"PC01"_s},
        {"quotes and backslashes", u"a \"b\" \\c"_s},
        {"control characters", QString::fromUtf8("tab\tnew\nline\r\x01\x1f\b\f")},
        {"beyond ASCII", u"Caf\u00e9 \u20ac \U0001F600"_s},
        {"empty text", QString()},
        {"whole number", 60.0},
        {"negative whole number", -3.0},
        {"fraction", 25.5},
        {"a third", 1.0 / 3.0},
        {"large", 1e300},
        {"beyond 2^53", 9007199254740993.0 * 4},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"true", true},
        {"false", false},
        {"null", QJsonValue(QJsonValue::Null)},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.name);
        const JsonFields fields{{QLatin1StringView("a"), c.value}, {QLatin1StringView("b"), 1.0}};
        EXPECT_EQ(byCompactJson(fields), byQt(fields));
    }
}

// The station's fields come in the order of their keys, so the list is the one QJsonObjects
// made before.
TEST(CompactJson, AStationsFieldsAreInTheOrderOfTheirKeys)
{
    PcRow row;
    row.pcNo = u"PC07 "_s;
    row.ip = u"127.0.0.7"_s;
    row.status = u"STARTED"_s;
    row.member = u"bob"_s;
    row.start = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
    row.setMin = 60;
    row.used = 25.5;
    row.remain = 34.5;
    row.ratePerHour = 20;
    StationLinks links;
    const JsonFields fields = stationFields(row, &links, StationAttention{});
    for (qsizetype i = 1; i < fields.size(); ++i)
        EXPECT_LT(fields[i - 1].first, fields[i].first);
    EXPECT_EQ(byCompactJson(fields), byQt(fields));
}

} // namespace
