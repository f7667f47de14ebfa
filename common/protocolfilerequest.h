#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <optional>

// A station updater's request to the file listener (TCP 5165): the whole message names one
// of the three client files. The answer is the file's bytes, then "FINISHED".
class ProtocolFileRequest
{
public:
    enum class File {
        ClientProgram, // "GIVEFILE": client.exe
        Screen,        // "GIVEFILESCREEN": bg.jpg, the lock screen's picture
        Animation,     // "GIVEFILEANIMA": flash.swf, the lock screen's animation
    };

    File file = File::ClientProgram;

    // The name of the file in the server program's folder.
    QLatin1String fileName() const;

    QByteArray build() const;

    // The whole message must be one of the three requests ("GIVEFILES" is none).
    static std::optional<ProtocolFileRequest> parse(const QByteArray &message);

    // The marker that follows the file's bytes.
    static QByteArray finished();

    bool operator==(const ProtocolFileRequest &) const = default;
};
