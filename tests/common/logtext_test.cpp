// Wire texts as log lines show them: control characters escaped, everything else as it came.

#include "common/logtext.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Escapes have at least two hex digits: a line feed becomes \x0a, while U+2028 needs four and
// becomes \x2028.
TEST(LogText, EscapesControlCharactersAndKeepsTheRest)
{
    const struct {
        const char *name;
        QString text;
        QString logged;
    } cases[] = {
        {"plain", u"bob 127.0.0.5"_s, u"bob 127.0.0.5"_s},
        {"line break forging a line", u"127.0.0.5\nkuv: started"_s, u"127.0.0.5\\x0akuv: started"_s},
        {"carriage return, tab, escape", u"a\rb\tc\x1b[2J"_s, u"a\\x0db\\x09c\\x1b[2J"_s},
        {"delete and C1 controls", u"x\x7f\u0085y"_s, u"x\\x7f\\x85y"_s},
        {"latin-1 letters stay", u"\u00d1o\u00f1o M\u00fcller"_s, u"\u00d1o\u00f1o M\u00fcller"_s},
        {"line separator", u"a\u2028b"_s, u"a\\x2028b"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logText(c.text), c.logged);
    }
    // The length is passed because the text contains a zero byte: five letters plus two bytes make
    // 7. The byte 0xff is read as Latin-1 and stays as U+00FF.
    EXPECT_EQ(logText(QByteArray("LOGIN\x00\xff", 7)), u"LOGIN\\x00\u00ff"_s);
}

} // namespace
