// How the administration's requests are read: the request line, the decoded path, the
// query, header fields by lower-case name, cookies and the body; and what is not a request.

#include "server/web/api/httprequest.h"

#include <gtest/gtest.h>

using namespace kuv;

using namespace Qt::StringLiterals;

namespace {

TEST(HttpRequest, ReadsTheRequestLineHeadersCookiesAndBody)
{
    const std::optional<HttpRequest> request = HttpRequest::parse(
        "POST /api/v1/stations/PC%2001/start?since=5&x=%3Cb%3E HTTP/1.1\r\n"
        "Host: kuv\r\nCOOKIE: theme=dark; kuv_session=abc123 ;other=1\r\n"
        "X-CSRF-Token: t0k\r\nX-CSRF-Token: second\r\nContent-Length: 2\r\n\r\n{}");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->path, u"/api/v1/stations/PC 01/start"_s);
    EXPECT_EQ(request->query.queryItemValue(u"since"_s), u"5"_s);
    EXPECT_EQ(request->query.queryItemValue(u"x"_s, QUrl::FullyDecoded), u"<b>"_s);
    EXPECT_EQ(request->cookie("kuv_session"), "abc123");
    EXPECT_EQ(request->cookie("session"), "");
    // The first of a repeated field counts.
    EXPECT_EQ(request->header("x-csrf-token"), "t0k");
    EXPECT_EQ(request->body, "{}");
}

TEST(HttpRequest, RefusesWhatIsNotARequest)
{
    const QByteArray cases[] = {
        "GET /api/v1/stations HTTP/1.1\r\nHost: kuv\r\n", // the header never ends
        "GET api/v1/stations HTTP/1.1\r\n\r\n",           // no leading slash
        "GET /api/v1/stations\r\n\r\n",                  // no version
        "GET /a b HTTP/1.1\r\n\r\n",                     // a blank in the target
        "\r\n\r\n",
    };
    for (const QByteArray &raw : cases) {
        SCOPED_TRACE(raw.constData());
        EXPECT_FALSE(HttpRequest::parse(raw));
    }
    EXPECT_EQ(HttpRequest::pathOf("POST / HTTP/1.0\r\n\r\nWEBUSERNAME=x"), u"/"_s);
    EXPECT_EQ(HttpRequest::pathOf("garbage"), QString());
}

} // namespace
