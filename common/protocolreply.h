#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The server's reply to a request, on the request's own connection.
class ProtocolReply
{
public:
    enum class Kind {
        Password,         // "PASSWORD" + password + ",START" + minutes: the answer to a login
        LogoutDone,       // "LOGOUTKO,WAAYLANG"
        LoginCheckPassed, // "LOGMECHK,WAAYLANG"
        RequestNoted,     // "REQUESTM,WAAYLANG"
        Lock,             // "LOCKTHIS": the station is not known; it must lock itself
        CallNoted,        // "CALLNOTE,WAAYLANG": the staff know the station calls
    };

    Kind kind = Kind::Lock;
    // Only for Kind::Password: the echoed password and the minutes of the usage as text.
    QString password;
    QString minutes;

    // A login accepted with the member's minutes (999999 for an open-ended usage); the
    // password is echoed with its spaces trimmed.
    static ProtocolReply loginAccepted(const QString &password, qint64 minutes);
    // A refused login: "PASSWORDtobi$$kelunrod$$mu$$sef$$ro,START0".
    static ProtocolReply loginRefused();
    static ProtocolReply logoutDone();
    static ProtocolReply loginCheckPassed();
    static ProtocolReply requestNoted();
    static ProtocolReply lock();
    static ProtocolReply callNoted();

    QByteArray build() const;

    // Reads a reply as the station does: split at the commas, the first 8 characters of
    // field 1 name the reply. For "PASSWORD", the rest of field 1 is the echoed password and
    // field 2 less its first 5 characters the minutes. Nothing for any other reply, for a
    // "PASSWORD" reply without its second field, or for a message larger than any reply.
    static std::optional<ProtocolReply> parse(const QByteArray &message);

    // Whether this reply accepts a login made with `typedPassword`: the echo must equal the
    // typed password with its spaces trimmed, and the reply must grant minutes. The refusal
    // (its marker, or no minutes) never accepts, whatever password was typed: a member who
    // types the marker as a password would otherwise read the refusal as an acceptance.
    bool acceptsLogin(const QString &typedPassword) const;

    bool operator==(const ProtocolReply &) const = default;
};
