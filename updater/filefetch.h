#pragma once

#include "common/protocolfilerequest.h"
#include "common/signedmessage.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSaveFile>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>

namespace kuvupdater {

// Fetches one client file from the server's file listener and installs it: the request goes
// out as the connection's first message, the bytes that come back are written to a temporary
// file beside the destination, and only when "FINISHED" has arrived on its own is that file
// renamed over the destination. A transfer that breaks off, stalls or is refused leaves the
// destination as it was.
//
// With the café key, "FINISHED" must be followed by the file's check (the server's signature
// line over the whole file, for this station): the file is installed only when the check
// verifies, and discarded with the reason logged when it is wrong, stale or missing.
class FileFetch : public QObject
{
    Q_OBJECT
public:
    enum class Result { Installed, Failed };
    Q_ENUM(Result)

    // No data for this long ends a transfer as failed.
    static constexpr int STALL_MS = 30000;
    // "FINISHED" ends the file only when nothing follows it for this long: the server sends
    // it alone after a pause, whereas file bytes that happen to end a read with it are
    // followed by more.
    static constexpr int FINISHED_QUIET_MS = 500;
    // With the café key: how long the file's check may take to follow "FINISHED" (the server
    // sends it after FileRequestHandler::CHECK_PAUSE_MS).
    static constexpr int CHECK_WAIT_MS = 10000;

    enum class Mode { Plain, Executable };

    FileFetch(ProtocolFileRequest request, QString destination, Mode mode, QObject *parent = nullptr);
    ~FileFetch() override;

    // Connects to the file listener at `server`:`port` and asks for the file.
    void start(const QHostAddress &server, quint16 port, const QHostAddress &localAddress);

    // From now on the file is installed only with a check that `verifier` finds valid.
    void requireCheck(MessageVerifier &verifier) { m_verifier = &verifier; }

    ProtocolFileRequest request() const { return m_request; }
    QString destination() const { return m_destination; }

Q_SIGNALS:
    // Once, when the transfer is over; `error` says why a failed one failed.
    void done(FileFetch::Result result, const QString &error);

private:
    void onReadyRead();
    void onFinishedQuiet();
    void fail(const QString &error);
    bool writeOut(qsizetype keep);
    bool endsWithEnd() const;
    QByteArray takeCheck();
    std::optional<QString> checkFailure(const QByteArray &check);

    ProtocolFileRequest m_request;
    QString m_destination;
    Mode m_mode;
    QTcpSocket m_socket;
    QSaveFile m_file;
    // Received bytes not yet written: the last few, which may be the start of "FINISHED".
    QByteArray m_held;
    QTimer m_stall;
    QTimer m_quiet;
    QTimer m_checkWait;
    MessageVerifier *m_verifier = nullptr;
    // Everything written to the file, for its check (with the café key only).
    QByteArray m_contents;
    bool m_over = false;
};

} // namespace kuvupdater
