#include "common/protocolstatereport.h"

#include "common/protocolkeywords.h"
#include "common/protocollimits.h"
#include "common/protocoltext.h"

#include <array>
#include <utility>

namespace {

using Shows = StationStateReport::Shows;
using Refusal = StationStateReport::Refusal;

constexpr std::array<std::pair<Shows, QLatin1String>, 3> SHOWS_WORDS{{
    {Shows::Locked, Keyword::SHOWS_LOCKED},
    {Shows::InUse, Keyword::SHOWS_IN_USE},
    {Shows::Frozen, Keyword::SHOWS_FROZEN},
}};

constexpr std::array<std::pair<Refusal, QLatin1String>, 5> REFUSAL_WORDS{{
    {Refusal::None, QLatin1String("")},
    {Refusal::Unsigned, Keyword::REFUSED_UNSIGNED},
    {Refusal::WrongKey, Keyword::REFUSED_WRONG_KEY},
    {Refusal::Clock, Keyword::REFUSED_CLOCK},
    {Refusal::Replayed, Keyword::REFUSED_REPLAYED},
}};

template<typename Words, typename Value>
QLatin1String wordOf(const Words &words, Value value)
{
    for (const auto &[v, word] : words) {
        if (v == value)
            return word;
    }
    return words.front().second;
}

template<typename Words>
auto valueOf(const Words &words, QStringView word) -> std::optional<decltype(words.front().first)>
{
    for (const auto &[value, w] : words) {
        if (word == w)
            return value;
    }
    return std::nullopt;
}

// The value of a field that must start with `tag`; nothing when it does not.
std::optional<QStringView> tagged(QStringView field, QLatin1String tag)
{
    if (!field.startsWith(tag))
        return std::nullopt;
    return field.sliced(tag.size());
}

std::optional<qint64> digits(QStringView text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return text.toLongLong();
}

bool isFlag(QStringView text)
{
    return text == u"0" || text == u"1";
}

} // namespace

QByteArray StationStateReport::build() const
{
    const QLatin1Char separator(Keyword::FIELD_SEPARATOR);
    const QString left = secondsLeft ? QString::number(*secondsLeft) : QString();
    return toWire(Keyword::STATE + Keyword::SHOWS + wordOf(SHOWS_WORDS, shows) + separator
                  + Keyword::LEFT + left + separator + Keyword::CLOCK + QString::number(clockMs)
                  + separator + Keyword::REFUSED + wordOf(REFUSAL_WORDS, refused) + separator
                  + Keyword::STARTING + (starting ? u'1' : u'0') + separator + Keyword::LOGOUT_HELD
                  + (logoutHeld ? u'1' : u'0') + separator + Keyword::WHO
                  + trimSpaces(who));
}

std::optional<StationStateReport> StationStateReport::parse(const QByteArray &datagram)
{
    if (datagram.size() > MAX_COMMAND_BYTES || !datagram.startsWith(keywordBytes(Keyword::STATE)))
        return std::nullopt;
    const QString text = fromWire(datagram.mid(Keyword::STATE.size()));
    // WHO is last and may hold commas: split off the fields before it only.
    QList<QStringView> fields;
    qsizetype from = 0;
    for (int i = 0; i < 6; ++i) {
        const qsizetype comma = text.indexOf(QLatin1Char(Keyword::FIELD_SEPARATOR), from);
        if (comma < 0)
            return std::nullopt;
        fields.append(QStringView(text).sliced(from, comma - from));
        from = comma + 1;
    }
    fields.append(QStringView(text).sliced(from));

    const auto shows = tagged(fields[0], Keyword::SHOWS);
    const auto left = tagged(fields[1], Keyword::LEFT);
    const auto clock = tagged(fields[2], Keyword::CLOCK);
    const auto refused = tagged(fields[3], Keyword::REFUSED);
    const auto starting = tagged(fields[4], Keyword::STARTING);
    const auto logoutHeld = tagged(fields[5], Keyword::LOGOUT_HELD);
    const auto who = tagged(fields[6], Keyword::WHO);
    if (!shows || !left || !clock || !refused || !starting || !logoutHeld || !who)
        return std::nullopt;

    StationStateReport report;
    const auto showsValue = valueOf(SHOWS_WORDS, *shows);
    const auto refusedValue = valueOf(REFUSAL_WORDS, *refused);
    const auto clockValue = digits(*clock);
    if (!showsValue || !refusedValue || !clockValue || !isFlag(*starting) || !isFlag(*logoutHeld))
        return std::nullopt;
    report.shows = *showsValue;
    report.refused = *refusedValue;
    report.clockMs = *clockValue;
    report.starting = *starting == u"1";
    report.logoutHeld = *logoutHeld == u"1";
    if (!left->isEmpty()) {
        report.secondsLeft = digits(*left);
        if (!report.secondsLeft)
            return std::nullopt;
    }
    report.who = trimSpaces(who->toString());
    return report;
}

QString StationStateReport::showsText(Shows shows)
{
    switch (shows) {
    case Shows::Locked:
        return QStringLiteral("locked");
    case Shows::InUse:
        return QStringLiteral("in use");
    case Shows::Frozen:
        return QStringLiteral("frozen");
    }
    return QString();
}
