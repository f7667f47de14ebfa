/*
 * Checks the texts that station and server exchange, from both ends: build must give exact bytes,
 * and parse must turn those bytes back into an equal value. A request is a five-letter keyword run
 * together with its first value, then the address and password fields, separated by commas; a
 * reply is known by its first eight characters. Further tables feed parse malformed or unusual
 * datagrams, where an empty optional means refused. The last test follows a login reply through
 * parse into acceptsLogin, which decides whether the customer gets in.
 */
#include "common/protocolreply.h"
#include "common/protocolrequest.h"

#include <gtest/gtest.h>

#include <QList>

using namespace Qt::StringLiterals;

namespace {

using Kind = ProtocolRequest::Kind;

struct RequestCase
{
    const char *name;
    ProtocolRequest request;
    QByteArray bytes;
};

// The list is built at the first call and lives until the program ends, so the returned reference
// stays valid. Only the held logout sets a fifth value, 95, which adds ",HELD95"; without it the
// field is left out altogether. The last row fixes the encoding as Latin-1: é travels as the
// single byte e9, where UTF-8 would send two.
const QList<RequestCase> &requestCases()
{
    static const QList<RequestCase> cases{
        {"login", {Kind::Login, u"xyz"_s, u"10.0.0.5"_s, u"secret"_s},
         "LOGINxyz,COMPUTERIP10.0.0.5,PASSWORDsecret"},
        {"logout", {Kind::Logout, u"xyz"_s, u"10.0.0.5"_s, u"secret"_s},
         "LOGOUxyz,COMPUTERIP10.0.0.5,PASSWORDsecret"},
        {"request_minutes", {Kind::Request, u"30"_s, u"127.0.0.2"_s, QString()},
         "REQUE30,COMPUTERIP127.0.0.2,PASSWORD"},
        {"login_check", {Kind::LogMe, u"ana"_s, u"10.0.0.9"_s, u"pw"_s},
         "LOGMEana,COMPUTERIP10.0.0.9,PASSWORDpw"},
        {"staff_call", {Kind::Call, QString(), u"127.0.0.2"_s, QString()},
         "CALLS,COMPUTERIP127.0.0.2,PASSWORD"},
        {"held_logout", {Kind::Logout, u"maria"_s, u"10.0.0.5"_s, QString(), 95},
         "LOGOUmaria,COMPUTERIP10.0.0.5,PASSWORD,HELD95"},
        {"latin1_name", {Kind::Login, u"Jos\u00e9"_s, u"10.0.0.5"_s, u"\u00f1"_s},
         "LOGINJos\xe9,COMPUTERIP10.0.0.5,PASSWORD\xf1"},
    };
    return cases;
}

TEST(ProtocolRequest, buildsAndReadsEveryRequestForm)
{
    for (const RequestCase &c : requestCases()) {
        SCOPED_TRACE(c.name);
        // Both directions are checked against the same row, so an error that build and parse share
        // cannot cancel itself out.
        EXPECT_EQ(c.request.build(), c.bytes);
        const std::optional<ProtocolRequest> parsed = ProtocolRequest::parse(c.bytes);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.request);
    }
}

TEST(ProtocolRequest, stationTrimsSpacesFromEachValueItSends)
{
    // Only spaces are trimmed. " pw\t " loses its outer spaces but keeps the tab, so
    // QString::trimmed, which removes all whitespace, would send a different password.
    const ProtocolRequest request{Kind::Login, u"  xyz "_s, u" 10.0.0.5 "_s, u" pw\t "_s};
    EXPECT_EQ(request.build(), QByteArray("LOGINxyz,COMPUTERIP10.0.0.5,PASSWORDpw\t"));
}

struct ReadCase
{
    const char *name;
    QByteArray bytes;
    std::optional<ProtocolRequest> expected;
};

TEST(ProtocolRequest, readsAsTheServerDoes)
{
    // Fields are found by position after splitting at commas. The keyword is exactly five letters
    // and the rest of the first field is the name, so "LOGINXxyz" is a login of "Xxyz". "PASS" is
    // shorter than the eight characters dropped from the third field, which leaves an empty
    // password and not a refusal. The oversized row is well formed apart from its length, so its
    // refusal shows that parse limits the size.
    const QList<ReadCase> cases{
        // The third tag is never checked: its first 8 characters are dropped whatever they are.
        {"misspelt_password_tag", "LOGINxyz,COMPUTERIP10.0.0.5,PASWORDDsecret",
         ProtocolRequest{Kind::Login, u"xyz"_s, u"10.0.0.5"_s, u"secret"_s}},
        {"short_third_field", "LOGINxyz,COMPUTERIP10.0.0.5,PASS",
         ProtocolRequest{Kind::Login, u"xyz"_s, u"10.0.0.5"_s, QString()}},
        // A comma inside the user name shifts the fields: the address tag is then missing.
        {"comma_in_user_name", "LOGINx,y,COMPUTERIP10.0.0.5,PASSWORDpw", std::nullopt},
        // A comma inside the password only adds a field that is ignored.
        {"comma_in_password", "LOGINxyz,COMPUTERIP10.0.0.5,PASSWORDp,w",
         ProtocolRequest{Kind::Login, u"xyz"_s, u"10.0.0.5"_s, u"p"_s}},
        {"two_fields", "LOGINxyz,COMPUTERIP10.0.0.5", std::nullopt},
        {"keyword_then_more_letters", "LOGINXxyz,COMPUTERIP10.0.0.5,PASSWORDpw",
         ProtocolRequest{Kind::Login, u"Xxyz"_s, u"10.0.0.5"_s, u"pw"_s}},
        {"keyword_case", "loginxyz,COMPUTERIP10.0.0.5,PASSWORDpw", std::nullopt},
        {"other_keyword", "HELLOxyz,COMPUTERIP10.0.0.5,PASSWORDpw", std::nullopt},
        {"address_tag_wrong", "LOGINxyz,COMPUTERID10.0.0.5,PASSWORDpw", std::nullopt},
        {"empty", "", std::nullopt},
        {"oversized", "LOGIN" + QByteArray(5000, 'x') + ",COMPUTERIP1.2.3.4,PASSWORDpw",
         std::nullopt},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Two empty optionals compare equal, so this one line covers refused rows as well as those
        // that are read.
        EXPECT_EQ(ProtocolRequest::parse(c.bytes), c.expected);
    }
}

struct ReplyCase
{
    const char *name;
    ProtocolReply reply;
    QByteArray bytes;
};

// Two rows use special values: a refusal is a password field holding a fixed marker, with START0,
// and an open-ended login grants 999999 minutes.
TEST(ProtocolReply, buildsAndReadsEveryReplyForm)
{
    const QList<ReplyCase> cases{
        {"login_accepted", ProtocolReply::loginAccepted(u"secret"_s, 45), "PASSWORDsecret,START45"},
        {"login_open_ended", ProtocolReply::loginAccepted(u"pw"_s, 999999), "PASSWORDpw,START999999"},
        {"login_refused", ProtocolReply::loginRefused(),
         "PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0"},
        {"logout_done", ProtocolReply::logoutDone(), "LOGOUTKO,WAAYLANG"},
        {"login_check_passed", ProtocolReply::loginCheckPassed(), "LOGMECHK,WAAYLANG"},
        {"request_noted", ProtocolReply::requestNoted(), "REQUESTM,WAAYLANG"},
        {"lock", ProtocolReply::lock(), "LOCKTHIS"},
        {"call_noted", ProtocolReply::callNoted(), "CALLNOTE,WAAYLANG"},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reply.build(), c.bytes);
        // Comparing whole replies also covers the password and minutes of a login, which the kind
        // alone would not.
        const std::optional<ProtocolReply> parsed = ProtocolReply::parse(c.bytes);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.reply);
    }
}

TEST(ProtocolReply, acceptedLoginEchoesThePasswordTrimmed)
{
    // The station compares this echo with what was typed after trimming that too, so both sides
    // have to drop the outer spaces.
    EXPECT_EQ(ProtocolReply::loginAccepted(u"  pw  "_s, 5).build(), QByteArray("PASSWORDpw,START5"));
}

struct ClientReadCase
{
    const char *name;
    QByteArray bytes;
    // Empty when the bytes must not be read as a reply at all.
    std::optional<ProtocolReply::Kind> kind;
};

// What follows the eight characters is ignored for most kinds, so "LOCKTHISX" still locks. A login
// reply is the exception: without its second field there are no minutes to read, and "PASSWORDpw"
// is refused.
TEST(ProtocolReply, stationLooksAtTheFirstEightCharactersOnly)
{
    const QList<ClientReadCase> cases{
        {"filler_ignored", "LOGOUTKO,ANYTHING", ProtocolReply::Kind::LogoutDone},
        {"no_filler", "REQUESTM", ProtocolReply::Kind::RequestNoted},
        {"lock_with_tail", "LOCKTHISX", ProtocolReply::Kind::Lock},
        {"password_without_start_field", "PASSWORDpw", std::nullopt},
        {"unknown", "HELLO", std::nullopt},
        {"lower_case", "lockthis", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const ClientReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ProtocolReply> parsed = ProtocolReply::parse(c.bytes);
        EXPECT_EQ(parsed.has_value(), c.kind.has_value());
        // A mismatch has already been reported by the check above; this guard only keeps an empty
        // optional from being dereferenced.
        if (parsed && c.kind)
            EXPECT_EQ(parsed->kind, *c.kind);
    }
}

struct AcceptCase
{
    const char *name;
    QByteArray reply;
    QString typed;
    bool accepted;
    // Kept as text, because the field is handed on as it arrived, even when it is "many" or empty.
    QString minutes;
};

// Three things must hold together: the echo equals the typed password after trimming, with case
// counting; the minutes are a number above zero; and the echo is not the refusal marker. With
// "secret" typed, "PASSWORDsecret,START45" lets the customer in, while the same echo with START0
// or START-5 does not. The marker is refused even with START60, so a customer who types it as a
// password gains nothing.
TEST(ProtocolReply, loginIsAcceptedOnlyWhenTheEchoEqualsTheTypedPasswordAndMinutesAreGranted)
{
    const QList<AcceptCase> cases{
        {"echo_matches", "PASSWORDsecret,START45", u"secret"_s, true, u"45"_s},
        {"typed_with_spaces", "PASSWORDsecret,START45", u" secret "_s, true, u"45"_s},
        {"echo_differs", "PASSWORDsecret,START45", u"Secret"_s, false, u"45"_s},
        {"refusal", "PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0", u"secret"_s, false, u"0"_s},
        // The refusal stays a refusal when the marker itself is typed as the password.
        {"refusal_marker_typed", "PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0",
         u"tobi$$kelunrod$$mu$$sef$$ro"_s, false, u"0"_s},
        {"refusal_marker_with_minutes", "PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START60",
         u"tobi$$kelunrod$$mu$$sef$$ro"_s, false, u"60"_s},
        // An echo without minutes gives no usage.
        {"echo_with_zero_minutes", "PASSWORDsecret,START0", u"secret"_s, false, u"0"_s},
        {"echo_with_no_minutes", "PASSWORDsecret,START", u"secret"_s, false, QString()},
        {"echo_with_negative_minutes", "PASSWORDsecret,START-5", u"secret"_s, false, u"-5"_s},
        {"echo_with_words_for_minutes", "PASSWORDsecret,STARTmany", u"secret"_s, false, u"many"_s},
        {"open_ended", "PASSWORDpw,START999999", u"pw"_s, true, u"999999"_s},
    };
    for (const AcceptCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ProtocolReply> reply = ProtocolReply::parse(c.reply);
        // Refusals parse as well, so a reply that could be read is not yet an accepted login; only
        // acceptsLogin tells.
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->acceptsLogin(c.typed), c.accepted);
        EXPECT_EQ(reply->minutes, c.minutes);
    }
    // A lock carries no echo, and an empty typed password must not count as matching that absence.
    EXPECT_FALSE(ProtocolReply::lock().acceptsLogin(QString()));
}

} // namespace
