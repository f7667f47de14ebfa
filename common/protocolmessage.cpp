/*
 * Builds and reads counter messages, with build() and parse() applying the same limits through
 * withinLimits(). Lengths count UTF-16 units, not bytes. Neither method calls shownText(), so the
 * code that displays a message must do so.
 */
#include "common/protocolmessage.h"

#include "common/protocolkeywords.h"
#include "common/protocollimits.h"

#include <QStringDecoder>

namespace {

const QLatin1Char SEPARATOR(Keyword::FIELD_SEPARATOR);

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    // Stateless makes a character cut off at the end an error instead of keeping it for a later
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool withinLimits(const QString &sender, const QString &text)
{
    return sender.size() <= MAX_MESSAGE_SENDER_CHARACTERS && ProtocolMessage::acceptableText(text);
}

} // namespace

bool ProtocolMessage::acceptableText(const QString &text)
{
    return !text.trimmed().isEmpty() && text.size() <= MAX_MESSAGE_CHARACTERS;
}

std::optional<QByteArray> ProtocolMessage::build() const
{
    QString name = sender;
    // Otherwise "Desk, Front" would be read back as the sender "Desk", with " Front" at the start
    // of the text.
    name.replace(SEPARATOR, QLatin1Char(' '));
    if (!withinLimits(name, text))
        return std::nullopt;
    // A UTF-16 unit takes at most 3 bytes, so the largest datagram is 7 + 64 * 3 + 1 + 500 * 3 =
    // 1700 bytes, within MAX_COMMAND_BYTES.
    return QByteArray(Keyword::MESSAGE.data(), Keyword::MESSAGE.size()) + name.toUtf8()
        + Keyword::FIELD_SEPARATOR + text.toUtf8();
}

std::optional<ProtocolMessage> ProtocolMessage::parse(const QByteArray &datagram)
{
    if (datagram.size() > MAX_COMMAND_BYTES
        || !datagram.startsWith(QByteArrayView(Keyword::MESSAGE.data(), Keyword::MESSAGE.size())))
        return std::nullopt;
    const std::optional<QString> body = strictUtf8(QByteArrayView(datagram).sliced(Keyword::MESSAGE.size()));
    if (!body)
        return std::nullopt;
    const qsizetype comma = body->indexOf(SEPARATOR);
    if (comma < 0)
        return std::nullopt;
    // Later commas stay in the text: "Desk,Hi, all" gives "Desk" and "Hi, all".
    ProtocolMessage message{body->left(comma), body->mid(comma + 1)};
    if (!withinLimits(message.sender, message.text))
        return std::nullopt;
    return message;
}

QString ProtocolMessage::shownText(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            continue;
        const QChar::Category category = c.category();
        // The two separators are tested by value because their categories are neither control nor
        // format.
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return shown;
}
