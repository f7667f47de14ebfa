#include "common/protocolrequest.h"

#include "common/protocolkeywords.h"
#include "common/protocollimits.h"
#include "common/protocoltext.h"

#include <array>
#include <utility>

namespace {

// The keywords must all be as long as LOGIN, because parse() cuts every keyword at that length.
constexpr std::array<std::pair<ProtocolRequest::Kind, QLatin1String>, 5> KEYWORDS{{
    {ProtocolRequest::Kind::Login, Keyword::LOGIN},
    {ProtocolRequest::Kind::Logout, Keyword::LOGOUT},
    {ProtocolRequest::Kind::Request, Keyword::REQUEST},
    {ProtocolRequest::Kind::LogMe, Keyword::LOGME},
    {ProtocolRequest::Kind::Call, Keyword::CALL},
}};

QLatin1String keywordOf(ProtocolRequest::Kind kind)
{
    for (const auto &[k, keyword] : KEYWORDS) {
        if (k == kind)
            return keyword;
    }
    // Reached only for a kind without a row in the table.
    return Keyword::LOGIN;
}

std::optional<ProtocolRequest::Kind> kindOf(QStringView keyword)
{
    for (const auto &[kind, k] : KEYWORDS) {
        if (keyword == k)
            return kind;
    }
    return std::nullopt;
}

} // namespace

QByteArray ProtocolRequest::build() const
{
    const QString separator{QLatin1Char(Keyword::FIELD_SEPARATOR)};
    return toWire(keywordOf(kind) + trimSpaces(value) + separator + Keyword::COMPUTERIP
                  + trimSpaces(computerIp) + separator + Keyword::PASSWORD + trimSpaces(password)
                  + (heldSeconds ? separator + Keyword::HELD + QString::number(*heldSeconds)
                                 : QString()));
}

std::optional<ProtocolRequest> ProtocolRequest::parse(const QByteArray &message)
{
    if (message.size() > MAX_REQUEST_BYTES)
        return std::nullopt;
    const QStringList fields = splitFields(fromWire(message));
    if (fields.size() < 3)
        return std::nullopt;
    const qsizetype keywordLength = Keyword::LOGIN.size();
    const std::optional<Kind> kind = kindOf(QStringView(fields[0]).left(keywordLength));
    if (!kind || !fields[1].startsWith(Keyword::COMPUTERIP))
        return std::nullopt;

    ProtocolRequest request;
    request.kind = *kind;
    request.value = fields[0].mid(keywordLength);
    request.computerIp = fields[1].mid(Keyword::COMPUTERIP.size());
    request.password = fields[2].mid(Keyword::PASSWORD.size());
    if (fields.size() > 3 && fields.last().startsWith(Keyword::HELD)) {
        bool ok = false;
        const qint64 held = QStringView(fields.last()).sliced(Keyword::HELD.size()).toLongLong(&ok);
        if (ok && held >= 0)
            request.heldSeconds = held;
    }
    return request;
}
