#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// One request of a station to the server, sent over its own TCP connection to the request
// listener: keyword + first value, ",COMPUTERIP" + the station's address, ",PASSWORD" +
// the password, for example "LOGINxyz,COMPUTERIP10.0.0.5,PASSWORDsecret".
class ProtocolRequest
{
public:
    enum class Kind {
        Login,   // "LOGIN": the first value is the member's user name
        Logout,  // "LOGOU": the member's user name
        Request, // "REQUE": the minutes asked for, as typed
        LogMe,   // "LOGME": the member's user name (answered by the server, never sent)
        Call,    // "CALLS": the customer calls the staff; the first value is empty
    };

    Kind kind = Kind::Login;
    QString value;
    QString computerIp;
    QString password;
    // A logout the station held while the server did not answer: the seconds since the
    // member logged out (",HELD" after the password). Unset: the logout is now.
    std::optional<qint64> heldSeconds;

    // The request as the station sends it: each value with its spaces trimmed.
    QByteArray build() const;

    // Reads a request as the server does: the message is split at every comma; the first
    // 5 characters of field 1 are the keyword and the rest the first value; field 2 must
    // start with "COMPUTERIP" and the rest is the address; field 3 less its first 8
    // characters is the password, whatever those 8 characters are. A last field "HELD" and
    // digits, after the third, gives heldSeconds; other fields after the third are ignored. Nothing when there are fewer than three fields, the keyword or the
    // address tag is unknown, or the message is larger than any request.
    static std::optional<ProtocolRequest> parse(const QByteArray &message);

    bool operator==(const ProtocolRequest &) const = default;
};
