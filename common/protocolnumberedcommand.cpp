#include "common/protocolnumberedcommand.h"

#include "common/protocolkeywords.h"
#include "common/protocollimits.h"
#include "common/protocoltext.h"

namespace {

// Decimal digits only, no sign, at most 18 of them (fits a qint64).
std::optional<qint64> decimal(QByteArrayView digits)
{
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return digits.toLongLong();
}

} // namespace

QByteArray NumberedCommand::build() const
{
    return keywordBytes(Keyword::NUMBERED_COMMAND_PREFIX) + QByteArray::number(number) + '\n'
           + command;
}

std::optional<NumberedCommand> NumberedCommand::parse(const QByteArray &datagram)
{
    const QByteArray prefix = keywordBytes(Keyword::NUMBERED_COMMAND_PREFIX);
    if (datagram.size() > MAX_COMMAND_BYTES || !datagram.startsWith(prefix))
        return std::nullopt;
    const qsizetype lineEnd = datagram.indexOf('\n');
    if (lineEnd < 0)
        return std::nullopt;
    const std::optional<qint64> number =
        decimal(QByteArrayView(datagram).sliced(prefix.size(), lineEnd - prefix.size()));
    if (!number)
        return std::nullopt;
    return NumberedCommand{*number, datagram.mid(lineEnd + 1)};
}

QByteArray CommandAcknowledgement::build() const
{
    return keywordBytes(Keyword::ACKNOWLEDGE) + QByteArray::number(number);
}

std::optional<CommandAcknowledgement> CommandAcknowledgement::parse(const QByteArray &datagram)
{
    const QByteArray keyword = keywordBytes(Keyword::ACKNOWLEDGE);
    if (!datagram.startsWith(keyword))
        return std::nullopt;
    const std::optional<qint64> number = decimal(QByteArrayView(datagram).sliced(keyword.size()));
    if (!number)
        return std::nullopt;
    return CommandAcknowledgement{*number};
}
