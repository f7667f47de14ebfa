// The API sets a global variable and adds one the café does not have yet, as the Global
// Variables grid does; a name no variable could have adds nothing.

#include "server/core/globalvariables.h"
#include "server/web/api/adminapi.h"
#include "support/stationfixture.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

TEST(GlobalVariablesApi, SetsAndAddsVariablesByTheirNames)
{
    StationFixture f;
    AdminApi api{AdminApiServices{f.context, f.operations, nullptr}};
    const auto post = [&](const QString &name, const QString &value) {
        // A name is one path segment, percent-encoded as a browser sends it ('%' as %25).
        const QString path = u"/api/v1/global-variables/"_s + QString::fromLatin1(QUrl::toPercentEncoding(name));
        const ApiRouter::Match match = api.router().match("POST", path);
        EXPECT_NE(match.route, nullptr) << path.toStdString();
        HttpRequest request;
        request.method = "POST";
        request.path = path;
        HttpResponse answer;
        if (match.route)
            match.route->handler(ApiCall{request, match.params, QJsonObject{{u"value"_s, value}},
                                         u"admin"_s, {}, {}},
                                 [&](const HttpResponse &response) { answer = response; });
        return answer.status;
    };
    const struct {
        const char *name;
        const char *value;
        int status;
        const char *stored; // nullptr: no such variable afterwards
    } cases[] = {
        {"TIMERINTERVAL", "30000", 200, "30000"}, // there already: changed
        {"CURRENCY", "EUR", 200, "EUR"},          // added
        {"MINIMUM_%_RATEPERHR", "50", 200, "50"},
        {"lower", "1", 400, nullptr},
        {"TOO_LONG_A_NAME_FOR_ANY_VARIABLE_OF_THE_CAFE", "1", 400, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(post(QLatin1String(c.name), QLatin1String(c.value)), c.status);
        const std::optional<QString> stored = GlobalVariables::read(f.cafe.db(), QLatin1String(c.name));
        EXPECT_EQ(stored.has_value(), c.stored != nullptr);
        if (c.stored && stored)
            EXPECT_EQ(*stored, QLatin1String(c.stored));
    }
}

} // namespace
