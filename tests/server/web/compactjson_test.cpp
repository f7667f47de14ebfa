// The station list written straight out: byte for byte what QJsonDocument's compact form
// makes of the same values, for the texts and numbers that need care, and for whole stations.

#include "server/stations/pcrow.h"
#include "server/web/api/compactjson.h"
#include "server/web/api/stationjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>
#include <variant>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

using Value = std::variant<double, bool, QString, std::nullopt_t>;

struct ValueCase {
    const char *name;
    Value value;
};

QJsonValue asJson(const Value &value)
{
    if (const double *number = std::get_if<double>(&value))
        return *number;
    if (const bool *truth = std::get_if<bool>(&value))
        return *truth;
    if (const QString *text = std::get_if<QString>(&value))
        return *text;
    return QJsonValue(QJsonValue::Null);
}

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
        {"null", std::nullopt},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.name);
        CompactJson json;
        json.beginArray();
        for (int i = 0; i < 2; ++i) {
            json.beginObject();
            std::visit([&](const auto &value) { json.field(QLatin1StringView("a"), value); }, c.value);
            json.field(QLatin1StringView("b"), 1.0);
            json.endObject();
        }
        json.endArray();
        const QJsonObject object{{u"a"_s, asJson(c.value)}, {u"b"_s, 1}};
        EXPECT_EQ(json.take(), QJsonDocument(QJsonArray{object, object}).toJson(QJsonDocument::Compact));
    }
}

// A list of stations whose texts need escapes, in use and idle: the same bytes as the array of
// their objects.
TEST(CompactJson, AListOfStationsIsTheArrayOfTheirObjects)
{
    PcRow inUse;
    inUse.pcNo = u"PC\"07\" "_s;
    inUse.ip = u"127.0.0.7"_s;
    inUse.status = u"STARTED"_s;
    inUse.member = u"b\u00f6b\t\\"_s;
    inUse.start = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
    inUse.setMin = 60;
    inUse.used = 25.5;
    inUse.remain = 34.5;
    inUse.ratePerHour = 20;
    PcRow idle;
    idle.pcNo = u"PC08"_s;
    idle.ip = u"127.0.0.8"_s;
    idle.status = u"STOP"_s;
    StationAttention owing;
    owing.owed = *Money::fromDouble(12.5);

    CompactJson list;
    list.beginArray();
    writeStationJson(list, inUse, nullptr, StationAttention{});
    writeStationJson(list, idle, nullptr, owing);
    list.endArray();

    const QJsonArray array{stationJson(inUse), stationJson(idle, nullptr, owing)};
    EXPECT_EQ(list.take(), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace
