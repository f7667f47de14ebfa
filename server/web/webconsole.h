#pragma once

#include "server/web/webpage.h"
#include "server/web/webrequestassembler.h"
#include "server/web/websessions.h"
#include "server/web/webstationpage.h"
#include "server/web/webusagereport.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;
class Server;
class StationOperations;
class WebForm;
struct ServerContext;

// The web console: answers every request on the web listener `WEB`. A request is put
// together from its pieces, checked against the allowed browsers (ALLOWEDHOSTS of var.ini),
// logged in by password or session token, and answered with one page, after which the
// connection is closed. Every connection has REQUEST_TIMEOUT_MS to deliver its request.
class WebConsole : public QObject
{
    Q_OBJECT
public:
    static constexpr int REQUEST_TIMEOUT_MS = 30000;
    static constexpr qsizetype SEND_BYTES = 64 * 1024;

    WebConsole(Server &web, ServerContext &context, StationOperations &operations,
               QObject *parent = nullptr);

    void setRequestTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    WebStationPage &stationPage() { return m_stationPage; }

private:
    struct Login {
        WebPage page = WebPage::Error;
        QString user;
        QString token;
    };

    void dataArrival(qint16 index, const QByteArray &data, const QString &remoteIp);
    void forget(qint16 index);
    void answer(qint16 index, const QByteArray &request, const QString &address);
    Login logIn(const WebForm &form, const QString &address);
    bool passwordMatches(const QString &user, const QString &password) const;
    QStringList body(const Login &login, const WebForm &form, const QString &address);
    void startDeadline(qint16 index);

    Server &m_web;
    ServerContext &m_context;
    WebRequestAssembler m_assembler;
    WebSessions m_sessions;
    WebStationPage m_stationPage;
    WebUsageReport m_report;
    QHash<qint16, QTimer *> m_deadlines;
    int m_timeoutMs = REQUEST_TIMEOUT_MS;
};
