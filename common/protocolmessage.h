#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A message from the counter to the customer at a station: the command datagram "MESSAGE",
// the name of the administrator who sent it, a comma, and the text. Unlike every other
// command it travels as UTF-8, so a café can write in its customers' language; both the
// console and the station are this system's own. A station that does not know the keyword
// ignores the datagram as it ignores any unknown command.
class ProtocolMessage
{
public:
    QString sender;
    QString text;

    // The datagram. The sender's commas become spaces (the first comma ends the name); the
    // text goes as it is. Nothing when the text is empty or longer than
    // MAX_MESSAGE_CHARACTERS, or the sender longer than MAX_MESSAGE_SENDER_CHARACTERS.
    std::optional<QByteArray> build() const;

    // Reads a datagram as the station does. Nothing when it is no MESSAGE, is not valid
    // UTF-8, lacks the comma, or breaks a length limit: a hostile message is refused whole,
    // never shown in part.
    static std::optional<ProtocolMessage> parse(const QByteArray &datagram);

    // The text as a window shows it: plain text, line breaks and tabs kept, every other
    // control or formatting character (a bidirectional override among them) a space.
    static QString shownText(const QString &text);

    // Whether an operator's text can go as a message: not blank, not too long.
    static bool acceptableText(const QString &text);

    bool operator==(const ProtocolMessage &) const = default;
};
