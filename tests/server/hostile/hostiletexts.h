#pragma once

// Texts a hostile station, browser or operator might type into any field: quotes, SQL
// keywords, markup, control characters, letters outside ASCII and very long texts. None
// holds a comma, so each stays one field of a request.

#include <QList>
#include <QString>

#include <ostream>
#include <string>

struct HostileText {
    const char *name;
    QString text;
};

inline void PrintTo(const HostileText &t, std::ostream *os)
{
    *os << t.name;
}

inline const QList<HostileText> &hostileTexts()
{
    using namespace Qt::StringLiterals;
    static const QList<HostileText> texts{
        {"single_quote", u"o'brien"_s},
        {"always_true", u"x' OR '1'='1"_s},
        {"drop_table", u"bob\"; DROP TABLE MEMBERS; --"_s},
        {"delete_rows", u"Robert'); DELETE FROM PC; --"_s},
        {"comment_and_union", u"a'/**/UNION/**/SELECT/**/PASSWORD/**/FROM/**/USERS--"_s},
        {"markup", u"<script>alert(1)</script>&amp;"_s},
        {"percent_and_plus", u"100%+%27%00"_s},
        {"control_characters", u"tab\there\x01\x7f\x1b[2J"_s},
        {"latin1_letters", u"\u00d1o\u00f1o M\u00fcller"_s},
        {"long_text", QString(2000, u'W')},
    };
    return texts;
}

inline std::string hostileName(const auto &info)
{
    return info.param.name;
}
