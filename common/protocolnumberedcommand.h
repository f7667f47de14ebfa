#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// Commands to a station that acknowledges (one that has sent a state report) travel with a
// number in front:
//
//     KUVCMD <number>\n<command>
//
// The station carries the command out once, answers "ACK<number>" on the server's command
// port, and answers a repeat of a number it has carried out with the same acknowledgement
// without carrying it out again, so the server may send a command again until it hears the
// answer. Numbers rise with every command the server sends (they start from the server's
// clock, so they rise across its restarts too). A station that does not know the prefix
// ignores the datagram like any unknown command: the server sends numbered commands only to
// stations that have reported.
struct NumberedCommand {
    qint64 number = 0;
    QByteArray command;

    QByteArray build() const;
    // Nothing when the datagram has no number in front: a plain command.
    static std::optional<NumberedCommand> parse(const QByteArray &datagram);

    bool operator==(const NumberedCommand &) const = default;
};

// The station's answer to a numbered command it carried out: "ACK<number>" (UDP 5162).
struct CommandAcknowledgement {
    qint64 number = 0;

    QByteArray build() const;
    static std::optional<CommandAcknowledgement> parse(const QByteArray &datagram);

    bool operator==(const CommandAcknowledgement &) const = default;
};
