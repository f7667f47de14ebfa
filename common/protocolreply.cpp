/*
 * Converts the server's replies between ProtocolReply values and the bytes on the wire. The named
 * constructors fill in a kind and, for the two login answers, the password and minutes; build()
 * turns that into a message, and parse() does the reverse on the receiving side. Replies without
 * data of their own go through one table that both directions read, while the password reply is
 * handled before the table is searched. A parsed login answer is then judged by acceptsLogin(),
 * which needs the password that was typed.
 */
#include "common/protocolreply.h"

#include "common/protocolkeywords.h"
#include "common/protocollimits.h"
#include "common/protocoltext.h"
#include "common/val.h"

#include <array>
#include <utility>

namespace {

// The replies that are one keyword and the filler field, or the keyword alone.
struct FixedReply
{
    ProtocolReply::Kind kind;
    QLatin1String keyword;
    // Only build() reads this; parse() goes by the keyword alone, so a missing or different filler
    // does not change the result.
    bool withFiller;
};

// Kind::Password has no row because it carries data. A new kind without data needs a row here, or
// build() returns an empty message for it and parse() does not recognise it.
constexpr std::array<FixedReply, 5> FIXED_REPLIES{{
    {ProtocolReply::Kind::LogoutDone, Keyword::LOGOUT_DONE, true},
    {ProtocolReply::Kind::LoginCheckPassed, Keyword::LOGIN_CHECK_PASSED, true},
    {ProtocolReply::Kind::RequestNoted, Keyword::REQUEST_NOTED, true},
    {ProtocolReply::Kind::Lock, Keyword::LOCK_THIS, false},
    {ProtocolReply::Kind::CallNoted, Keyword::CALL_NOTED, true},
}};

// Every reply keyword is 8 characters long; the station compares only those.
constexpr qsizetype KEYWORD_LENGTH = 8;

ProtocolReply fixedReply(ProtocolReply::Kind kind)
{
    ProtocolReply reply;
    reply.kind = kind;
    return reply;
}

} // namespace

// With " abc " and 60 this gives "abc" and "60", which build() sends as "PASSWORDabc,START60".
ProtocolReply ProtocolReply::loginAccepted(const QString &password, qint64 minutes)
{
    ProtocolReply reply;
    reply.kind = Kind::Password;
    reply.password = trimSpaces(password);
    reply.minutes = QString::number(minutes);
    return reply;
}

// Sets both signs of a refusal, the marker and zero minutes; acceptsLogin() takes either one as
// enough.
ProtocolReply ProtocolReply::loginRefused()
{
    ProtocolReply reply;
    reply.kind = Kind::Password;
    reply.password = Keyword::REFUSAL_MARKER;
    reply.minutes = QString::number(0);
    return reply;
}

ProtocolReply ProtocolReply::logoutDone()
{
    return fixedReply(Kind::LogoutDone);
}

ProtocolReply ProtocolReply::loginCheckPassed()
{
    return fixedReply(Kind::LoginCheckPassed);
}

ProtocolReply ProtocolReply::requestNoted()
{
    return fixedReply(Kind::RequestNoted);
}

ProtocolReply ProtocolReply::lock()
{
    return fixedReply(Kind::Lock);
}

ProtocolReply ProtocolReply::callNoted()
{
    return fixedReply(Kind::CallNoted);
}

QByteArray ProtocolReply::build() const
{
    const QString separator{QLatin1Char(Keyword::FIELD_SEPARATOR)};
    if (kind == Kind::Password)
        return toWire(Keyword::PASSWORD + password + separator + Keyword::START_TAG + minutes);
    for (const FixedReply &fixed : FIXED_REPLIES) {
        if (fixed.kind == kind)
            return toWire(fixed.withFiller ? fixed.keyword + separator + Keyword::FILLER
                                           : QString(fixed.keyword));
    }
    return {};
}

std::optional<ProtocolReply> ProtocolReply::parse(const QByteArray &message)
{
    if (message.size() > MAX_REQUEST_BYTES)
        return std::nullopt;
    // Splitting keeps empty fields, so there is at least one and fields[0] exists even for an
    // empty message.
    const QStringList fields = splitFields(fromWire(message));
    // A first field shorter than this is taken whole and then matches no keyword.
    const QStringView keyword = QStringView(fields[0]).left(KEYWORD_LENGTH);
    if (keyword == Keyword::PASSWORD) {
        if (fields.size() < 2)
            return std::nullopt;
        ProtocolReply reply;
        reply.kind = Kind::Password;
        reply.password = fields[0].mid(KEYWORD_LENGTH);
        // The tag is skipped by its length and not compared: "START60" leaves "60".
        reply.minutes = fields[1].mid(Keyword::START_TAG.size());
        return reply;
    }
    for (const FixedReply &fixed : FIXED_REPLIES) {
        if (keyword == fixed.keyword)
            return fixedReply(fixed.kind);
    }
    return std::nullopt;
}

bool ProtocolReply::acceptsLogin(const QString &typedPassword) const
{
    // A login the server grants always carries at least one minute (open-ended ones
    // 999999), so no minutes means a refusal whatever the echo.
    const bool refusal = password == Keyword::REFUSAL_MARKER || Val(minutes) <= 0;
    // The typed password is trimmed just as loginAccepted() trims the echo, so typing " abc "
    // matches an echoed "abc".
    return kind == Kind::Password && !refusal && password == trimSpaces(typedPassword);
}
