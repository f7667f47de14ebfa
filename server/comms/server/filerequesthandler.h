#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace kuv {

class Server;
class StationSigning;

// The file listener's side of a station update: a station updater connects, names one of
// the client files ("GIVEFILE" client.exe, "GIVEFILESCREEN" bg.jpg, "GIVEFILEANIMA"
// flash.swf) and gets the file's bytes from the program folder in pieces of at most 2048
// bytes, then, after a pause of 3 seconds, "FINISHED". The connection stays open for the
// updater to close.
//
// With the café key, a check of the whole file follows "FINISHED" after a further pause:
// its signature line (see StationSigning::fileCheck), which a keyed updater verifies before
// it installs the file. The pause is longer than an older updater waits after "FINISHED", so
// that one has installed the file and gone before the check comes, and never takes the
// check for part of the file.
//
// Any other message (a request in pieces is put together first), or a file that is missing or cannot be read, closes the connection
// without a byte, so an updater never takes a partial answer for a file. The pieces go out
// as the connection drains, a few at a time between other events, so a large file never
// holds up the console; a connection that goes away stops its transfer at once.
class FileRequestHandler : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype PIECE_BYTES = 2048;
    static constexpr int FINISHED_PAUSE_MS = 3000;
    // Between "FINISHED" and the file's check: more than an older updater's 500 ms of quiet.
    static constexpr int CHECK_PAUSE_MS = 1500;
    // At most this much of a file waits in a connection's send buffer; the next pieces are
    // read once it has gone out.
    static constexpr qint64 SEND_BUFFER_BYTES = 64 * 1024;
    // How soon a transfer whose connection still holds bytes looks again, should the
    // connection not report that it has written them.
    static constexpr int STALL_CHECK_MS = 20;
    // A message that is the start of a longer request ("GIVEFILE", "GIVEFILES") waits this
    // long for the rest; an updater writes its request at once, so what it is then is what
    // it stays.
    static constexpr int REQUEST_WAIT_MS = 1000;
    // A connection with no piece read or sent for this long is closed.
    static constexpr int IDLE_LIMIT_MS = 30000;

    FileRequestHandler(Server &listener, QString programFolder, QObject *parent = nullptr);
    ~FileRequestHandler() override;

    // With a key on, every file is followed by its check.
    void setSigning(StationSigning *signing) { m_signing = signing; }
    // Tests shorten the pause before "FINISHED".
    void setFinishedPause(int milliseconds) { m_finishedPauseMs = milliseconds; }
    // Tests shorten the idle limit.
    void setIdleLimit(int milliseconds);

Q_SIGNALS:
    // One piece of a file went to connection `index`.
    void pieceSent(qint16 index, qsizetype bytes);
    // "FINISHED" went to connection `index`.
    void finishedSent(qint16 index);
    // The file's check went to connection `index`.
    void checkSent(qint16 index);

private:
    struct Connection;

    void onDataArrival(qint16 index, const QByteArray &data);
    void start(qint16 index, Connection &connection, const QString &fileName);
    void refuse(qint16 index);
    void sendPieces(qint16 index);
    void sendFinished(qint16 index);
    void sendCheck(qint16 index);
    bool checksFiles() const;
    void forget(qint16 index);

    Server &m_listener;
    QString m_programFolder;
    StationSigning *m_signing = nullptr;
    int m_finishedPauseMs = FINISHED_PAUSE_MS;
    std::map<qint16, std::unique_ptr<Connection>> m_connections;
};

} // namespace kuv
