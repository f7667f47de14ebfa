// Form fields of a web request come from the query string and the URL-encoded body only,
// as whole names in any letter case, decoded; and the HTML builders escape what they write.

#include "server/web/webform.h"
#include "server/web/webhtml.h"

#include <gtest/gtest.h>

using namespace kuv;

using namespace Qt::StringLiterals;

namespace {

// Parses complete request texts and looks up one field in each, comparing the decoded value. A
// field that is absent, or whose name stands only in a header or the path, reads as empty text, so
// presence is tested separately through contains. The remaining tests call the HTML helpers
// directly with text that would break the markup if written as it is.
struct FieldCase {
    const char *name;
    const char *request;
    const char *field;
    const char *expected;
};

// Fields are split before they are decoded, so a%26b stays one value, a&b. The query is read ahead
// of the body, so PCNO=1 wins over PCNO=2. %E9 is one Latin-1 byte, expected here as its two UTF-8
// bytes.
const FieldCase FIELD_CASES[] = {
    {"BodyField", "POST / HTTP/1.1\r\nHost: x\r\n\r\nWEBUSERNAME=ana&WEBPASSWORD=pw", "WEBPASSWORD", "pw"},
    {"QueryField", "GET /?SUBMIT=Refresh&A=1 HTTP/1.1\r\n\r\n", "SUBMIT", "Refresh"},
    {"LetterCaseIgnored", "POST / HTTP/1.1\r\n\r\nwebUserName=ana", "WEBUSERNAME", "ana"},
    {"PlusIsSpace", "POST / HTTP/1.1\r\n\r\nWEBPASSWORD=two+words", "WEBPASSWORD", "two words"},
    {"PercentDecoded", "POST / HTTP/1.1\r\n\r\nFROMDATE=12%2F13%2F2026+1%3A05%3A09+PM", "FROMDATE",
     "12/13/2026 1:05:09 PM"},
    {"EncodedAmpersandStaysInValue", "POST / HTTP/1.1\r\n\r\nWEBPASSWORD=a%26b&X=1", "WEBPASSWORD", "a&b"},
    {"WholeNameOnly", "POST / HTTP/1.1\r\n\r\nXPCNO=7&PCNO=3", "PCNO", "3"},
    {"HeaderIsNoField", "POST / HTTP/1.1\r\nWEBUSERNAME: evil\r\nX-PCNO=9\r\n\r\nA=1", "WEBUSERNAME", ""},
    {"PathIsNoField", "GET /PCNO=5 HTTP/1.1\r\n\r\n", "PCNO", ""},
    {"FirstOccurrenceCounts", "GET /?PCNO=1 HTTP/1.1\r\n\r\nPCNO=2", "PCNO", "1"},
    {"Missing", "POST / HTTP/1.1\r\n\r\nA=1", "B", ""},
    {"Latin1Value", "POST / HTTP/1.1\r\n\r\nN=Jos%E9", "N", "Jos\xc3\xa9"},
};

class WebFormTest : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(WebFormTest, ReadsTheFieldFromTheFormOnly)
{
    const FieldCase &c = GetParam();
    const WebForm form = WebForm::parse(QByteArray(c.request));
    EXPECT_EQ(form.GetFormVariable(QString::fromLatin1(c.field)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Fields, WebFormTest, ::testing::ValuesIn(FIELD_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WebFormPresence, ActionCountsOnlyAsAField)
{
    EXPECT_TRUE(WebForm::parse("POST / HTTP/1.1\r\n\r\naction=1").contains(u"ACTION"_s));
    EXPECT_FALSE(WebForm::parse("GET /ACTION HTTP/1.1\r\nX-Action: 1\r\n\r\n").contains(u"ACTION"_s));
}

TEST(WebHtml, ReplaceStrIgnoresLetterCaseAndDoesNotRescanTheReplacement)
{
    EXPECT_EQ(ReplaceStr(u"12%2f13%2F2026"_s, u"%2F"_s, u"/"_s), u"12/13/2026"_s);
    // Three matches become two letters each, six in all; scanning the replacement again would keep
    // finding new matches.
    EXPECT_EQ(ReplaceStr(u"aAa"_s, u"a"_s, u"aa"_s), u"aaaaaa"_s);
    EXPECT_EQ(ReplaceStr(u"none"_s, u"x"_s, u"y"_s), u"none"_s);
}

TEST(WebHtml, BuildersEscapeTheirValues)
{
    const QString hostile = u"<script>'&\""_s;
    EXPECT_EQ(escapeHtml(hostile), u"&lt;script&gt;&#39;&amp;&quot;"_s);
    EXPECT_EQ(Fnt(hostile), u"<font size='2' color =''>&lt;script&gt;&#39;&amp;&quot;</font>"_s);
    // With its apostrophes escaped, the value cannot end the attribute and add an onfocus of its
    // own.
    EXPECT_EQ(inp(u"RH1"_s, u"1' onfocus='x"_s),
              u"<input type='text' name='RH1' value='1&#39; onfocus=&#39;x' size='4'>"_s);
}

} // namespace
