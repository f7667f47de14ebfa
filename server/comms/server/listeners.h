#pragma once

#include "server/comms/server/server.h"

#include <QObject>
#include <QString>

#include <optional>

namespace kuv {

class FileRequestHandler;
struct ServerContext;

// The server program's three listeners: the request listener `Server1` (stations' requests,
// 5164), the file listener `Server2` (station updaters, 5165) and the web console listener
// `WEB` (5161), each port plus KUV_PORT_OFFSET. All three start with the console; the
// administrator stops and starts the request and file listeners with "Stop Server" and
// "Start Server".
class Listeners : public QObject
{
    Q_OBJECT
public:
    static inline const QString FAILED_STATE = QStringLiteral("Failed to start");

    explicit Listeners(ServerContext &context, QObject *parent = nullptr);

    Server &request() { return m_request; }
    Server &file() { return m_file; }
    Server &web() { return m_web; }
    // Serves the client files to the station updaters on the file listener.
    FileRequestHandler &files() { return *m_files; }

    // The console start: the ServerIP setting, and the three listeners started on it, or on
    // the machine's primary address when it is blank. Nothing when all three listen; else
    // which could not, and why (another copy of the server holding the ports, an address
    // that is not this machine's).
    [[nodiscard]] std::optional<QString> startWithConsole();
    QString serverAddressSetting() const;

    // Caps each listener's connections to its share of the process's `descriptorLimit`,
    // with room to spare for everything else the server opens.
    void fitConnectionCaps(int descriptorLimit);

    // "Start Server": the request and file listeners on `address`, which becomes the ServerIP
    // setting. Nothing happens (false) for a blank address.
    bool startServing(const QString &address);
    // "Stop Server".
    void stopServing();

    // Whether the request listener's last start failed.
    bool requestStartFailed() const { return m_requestFailed; }
    // "Server State [" + the request listener's state (or "Failed to start") + "]".
    QString stateText() const;
    // "Server IP : " + the request listener's address.
    QString addressText() const;
    // The fingerprints of the certificate the web console answers with, as the console
    // shows them for a browser or phone to be checked by; empty while it has none.
    void setWebFingerprints(const QString &certificate, const QString &authority);
    QString webCertificateText() const { return m_webCertificateText; }

Q_SIGNALS:
    // The request listener started, stopped or failed to start: the console shows it.
    void stateChanged();

private:
    bool startRequestListener(const QString &address);

    ServerContext &m_context;
    Server m_request;
    Server m_file;
    Server m_web;
    FileRequestHandler *m_files = nullptr;
    bool m_requestFailed = false;
    QString m_webCertificateText;
};

} // namespace kuv
